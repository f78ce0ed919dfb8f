#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/** The vertical volume fader of the track mixer: a gain from 0 to 2 on a logarithmic
    travel (unity at about two thirds), a level bar in the theme's accent, a value box
    below with two decimals, and a double-click back to unity. Message thread only.
*/
class VolumeFader : public juce::Slider
{
public:
    using RemapFunction = juce::NormalisableRange<double>::ValueRemapFunction;

    /** The conversions of a range from `start` to `end` whose value grows as
        2^(k·p) − 1 with the travel p: first proportion to value, then value to
        proportion. Computed in single precision. */
    static std::pair<RemapFunction, RemapFunction> logarithmicRange (float start, float end, float k);

    /** The range every fader uses: 0 to 2, k = 2, no interval; made on first use. */
    static const juce::NormalisableRange<double>& mixerVolumeRange();

    VolumeFader();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    /** The value with two decimals ("1.00"). */
    juce::String getTextFromValue (double value) override;

    /** The leading number of `text`; 0 when it has none or it is not finite. */
    double getValueFromText (const juce::String& text) override;

private:
    juce::Colour m_trackColour { 0xff3d3d3d };
    juce::Colour m_levelTopColour { 0xff8a8a8a };
    juce::Colour m_levelBottomColour { 0xff3a3a3a };
    juce::Colour m_thumbColour { 0xff2e2e2e };
};
