/*
 * Makes a channel slider's text box work in hexadecimal by overriding both of the slider's
 * conversions.
 */
#include "ui/ColourComponentSlider.h"

ColourComponentSlider::ColourComponentSlider (const juce::String& name)
    : juce::Slider (name)
{
    setRange (0.0, 255.0, 1.0);
}

juce::String ColourComponentSlider::getTextFromValue (double value)
{
    // 15 gives "f", then "F", padded to "0F".
    return juce::String::toHexString (static_cast<int> (value)).toUpperCase().paddedLeft ('0', 2);
}

double ColourComponentSlider::getValueFromText (const juce::String& text)
{
    return static_cast<double> (text.getHexValue32());
}
