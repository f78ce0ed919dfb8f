#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The horizontal pan slider of the track mixer: −1 (left) to 1 (right), a value bar
    from the centre mark to the thumb in the theme's accent, and a double-click back to
    the centre. Message thread only.
*/
class PanSlider : public juce::Slider
{
public:
    PanSlider();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

private:
    /** The x of `value` on the groove that starts at 2 and is `grooveWidth` long. */
    float xOfValue (double value, float grooveWidth) const;

    juce::Colour m_trackColour { 0xff3d3d3d };
    juce::Colour m_fillColour { 0xffff7a18 };
    juce::Colour m_thumbColour { 0xff2e2e2e };
};
