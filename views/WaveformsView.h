#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The container of the ARA workspace's track rows, stacked from the top, 80 pixels
    each. Without a row it shows "Select a track to edit". Wheel and magnify gestures
    made over it go to the note editor while that is enabled, else to the parent.
    Owned by the workspace; message thread only.
*/
class WaveformsView : public juce::Component
{
public:
    /** The height of one row, in pixels. */
    static constexpr int rowHeight = 80;

    /** The text shown while no track row exists. */
    static constexpr const char* emptyText = "Select a track to edit";

    /** Opaque: it fills its whole area, so nothing behind it is painted. */
    WaveformsView() { setOpaque (true); }

    /** The component that receives wheel and magnify gestures; may be null. */
    void setNoteEditor (juce::Component* noteEditor) noexcept { m_noteEditor = noteEditor; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

private:
    juce::Component* m_noteEditor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WaveformsView)
};
