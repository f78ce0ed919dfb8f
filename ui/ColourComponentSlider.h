#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One channel slider of ColorPicker: 0 to 255 in steps of 1, its text box showing
    the value as two upper-case hexadecimal digits ("00" to "FF") and reading typed text
    as hexadecimal. Message thread only. */
class ColourComponentSlider : public juce::Slider
{
public:
    /** `name` is the channel's translated name, also drawn as its label. */
    explicit ColourComponentSlider (const juce::String& name);

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourComponentSlider)
};
