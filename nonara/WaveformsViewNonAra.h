#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The container of the capture workspace's lanes: stacks them from the top, each up to
    80 pixels high, and shows a hint while it holds none. Wheel and pinch gestures go to
    the note editor (the wheel target) while it is enabled.

    Owned by the workspace; the lanes are its children. Message thread only.
*/
class WaveformsViewNonAra : public juce::Component
{
public:
    static constexpr int laneHeight = 80;
    static constexpr const char* hintText = "Press Capture button and DAW play to start capturing audio for analysis";

    WaveformsViewNonAra();
    ~WaveformsViewNonAra() override;

    /** The component that takes the wheel and pinch gestures; may be null. */
    void setWheelTarget (juce::Component* target) { m_wheelTarget = target; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

private:
    juce::Component::SafePointer<juce::Component> m_wheelTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformsViewNonAra)
};
