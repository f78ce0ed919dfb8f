/*
 * A slider whose gain grows exponentially with the thumb's travel, with its own drawing. The two
 * remap functions are inverses through which the slider converts between travel and gain. paint()
 * asks the slider for the position of the current value and places the level bar and thumb from
 * it. The level colours are derived from the look and feel in lookAndFeelChanged() and kept for
 * painting.
 */
#include "views/VolumeFader.h"

#include <cmath>

namespace
{
constexpr double unityGain = 1.0;
constexpr int textBoxWidth = 50;
constexpr int textBoxHeight = 20;
constexpr int bubbleTimeoutMs = 2000;
} // namespace

std::pair<VolumeFader::RemapFunction, VolumeFader::RemapFunction> VolumeFader::logarithmicRange (float start, float end, float k)
{
    // Dividing by 2^k − 1 makes travel 1 land exactly on `end`. Both k = 0 and equal ends would
    // lead to a division by zero.
    const auto steepness = std::exp2 (k) - 1.0f;

    // The bounds passed in by the range are ignored in favour of the captured ones, so the range
    // must be built with the same start and end. For 0 to 2 with k = 2, travel 0.5 gives 2 × (2 −
    // 1) / 3, about 0.67.
    RemapFunction toValue = [start, end, k, steepness] (double, double, double proportion) {
        const auto p = static_cast<float> (proportion);
        return static_cast<double> (start + (end - start) * (std::exp2 (k * p) - 1.0f) / steepness);
    };

    // Unity in the same range gives log2 (3 × 1 / 2 + 1) / 2, about 0.66 of the travel.
    RemapFunction toProportion = [start, end, k, steepness] (double, double, double value) {
        const auto v = static_cast<float> (value);
        return static_cast<double> (std::log2 (steepness * (v - start) / (end - start) + 1.0f) / k);
    };

    return { std::move (toValue), std::move (toProportion) };
}

const juce::NormalisableRange<double>& VolumeFader::mixerVolumeRange()
{
    static const juce::NormalisableRange<double> range = [] {
        auto conversions = logarithmicRange (0.0f, 2.0f, 2.0f);
        return juce::NormalisableRange<double> (0.0, 2.0, std::move (conversions.first), std::move (conversions.second));
    }();
    return range;
}

VolumeFader::VolumeFader()
{
    setNormalisableRange (mixerVolumeRange());
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    setDoubleClickReturnValue (true, unityGain);
    // The value bubble appears both on drag and on hover; with no parent component given, it opens
    // as its own desktop window.
    setPopupDisplayEnabled (true, true, nullptr, bubbleTimeoutMs);
}

juce::String VolumeFader::getTextFromValue (double value)
{
    return juce::String (value, 2);
}

double VolumeFader::getValueFromText (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

void VolumeFader::lookAndFeelChanged()
{
    // Painting uses the stored colours, so a theme change shows only after they are derived again
    // here.
    const auto fill = findColour (juce::Slider::rotarySliderFillColourId);
    m_levelTopColour = fill.brighter (0.2f);
    m_levelBottomColour = fill.darker (1.9f);
    repaint();
}

void VolumeFader::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto cx = w / 2.0f;

    g.setColour (m_trackColour);
    // The track runs from 8 to h − 24, leaving room below for the 20-pixel value box. At height
    // 200 that is 8 to 176.
    g.fillRoundedRectangle (cx - 3.0f, 8.0f, 6.0f, h - 32.0f, 3.0f);

    auto y = getPositionOfValue (getValue());
    // A position that is not finite is drawn as the bottom of the track, which gives an empty
    // level bar.
    if (! std::isfinite (y))
        y = h - 24.0f;
    y = y < 8.0f ? 8.0f : juce::jmin (y, h - 24.0f);

    g.setGradientFill (juce::ColourGradient (m_levelTopColour, cx, y, m_levelBottomColour, cx, h - 24.0f, false));
    g.fillRoundedRectangle (cx - 3.0f, y, 6.0f, (h - 24.0f) - y, 3.0f);

    g.setColour (m_levelTopColour.withAlpha (static_cast<juce::uint8> (0x4c)));
    g.drawLine (cx, 10.0f, cx, h - 26.0f, 1.0f);

    // The 14-pixel thumb is centred on y but stops short of the track's ends. At height 200 its
    // top stays between 5.9 and 164.1, while the level bar still follows y itself.
    const auto thumbTop = y - 7.0f < 5.9f ? 5.9f : juce::jmin (h - 35.9f, y - 7.0f);
    const juce::Rectangle<float> thumb (cx - 12.0f, thumbTop, 24.0f, 14.0f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    // The shadow goes first, so that the thumb covers all but its offset edge.
    g.fillRoundedRectangle (thumb.translated (1.0f, 1.4f), 3.5f);

    g.setGradientFill (juce::ColourGradient (m_thumbColour.brighter (0.18f), cx, thumbTop,
                                             m_thumbColour.darker (0.22f), cx, thumbTop + 14.0f, false));
    g.fillRoundedRectangle (thumb, 3.5f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.drawRoundedRectangle (thumb, 3.5f, 1.2f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x66)));
    // The grip line is a dark stripe with a light one drawn 0.7 pixels higher over it, leaving a
    // thin dark lower edge.
    g.fillRoundedRectangle (cx - 7.68f, thumbTop + 6.7f, 15.36f, 2.0f, 2.0f);
    g.setColour (m_levelTopColour.withAlpha (static_cast<juce::uint8> (0x33)));
    g.fillRoundedRectangle (cx - 7.68f, thumbTop + 6.0f, 15.36f, 2.0f, 2.0f);
}
