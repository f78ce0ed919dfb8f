/*
 * Sets up and draws a horizontal slider from -1 to 1 whose value bar grows from the centre. The
 * painting maps values to pixels through one helper, so bar, centre mark and thumb share the same
 * scale. The layers go from back to front: groove, value bar, centre lines, then the thumb with
 * its shadow and grip, so their order decides what stays visible.
 */
#include "views/PanSlider.h"

#include <cmath>

namespace
{
constexpr double centre = 0.0;
constexpr double panInterval = 0.0001;
constexpr double noPan = 1e-9; // values closer to the centre draw no value bar
} // namespace

PanSlider::PanSlider()
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setRange (-1.0, 1.0, panInterval);
    setDoubleClickReturnValue (true, centre);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

// The fill colour is kept in a member that paint reads, so it has to be fetched again when the
// look and feel changes.
void PanSlider::lookAndFeelChanged()
{
    m_fillColour = findColour (juce::Slider::rotarySliderFillColourId);
    repaint();
}

// The 2 pixel offset matches the groove's left edge in paint. With a groove width of 100, -1 lands
// at 2, 0 at 52 and 1 at 102; a NaN value falls back to 2.
float PanSlider::xOfValue (double value, float grooveWidth) const
{
    const auto proportion = getMaximum() > getMinimum() ? (juce::jlimit (-1.0, 1.0, value) + 1.0) / 2.0 : 0.0;
    const auto x = static_cast<float> (proportion) * grooveWidth + 2.0f;
    return juce::jlimit (2.0f, grooveWidth + 2.0f, std::isfinite (x) ? x : 2.0f);
}

void PanSlider::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto grooveWidth = juce::jmax (0.0f, w - 4.0f);
    const auto cy = 2.0f + juce::jmax (0.0f, h - 4.0f) / 2.0f;

    g.setColour (m_trackColour);
    g.fillRoundedRectangle (2.0f, cy - 3.5f, grooveWidth, 7.0f, 3.5f);

    const auto value = getValue();
    const auto zeroX = xOfValue (centre, grooveWidth);
    const auto valueX = xOfValue (value, grooveWidth);

    if (std::abs (value) > noPan)
    {
        const auto left = juce::jmin (zeroX, valueX);
        const auto right = juce::jmax (zeroX, valueX);
        const auto bright = m_fillColour.brighter (0.2f);
        const auto dark = m_fillColour.darker (0.9f);
        // The bright end sits at the value and the dark end at the centre, so the colours swap
        // sides when the value goes left.
        g.setGradientFill (juce::ColourGradient (valueX <= zeroX ? bright : dark, left, cy,
                                                 valueX <= zeroX ? dark : bright, right, cy, false));
        g.fillRect (juce::Rectangle<float> (left, cy - 3.5f, right - left, 7.0f));
    }

    g.setColour (m_fillColour.brighter (0.2f).withAlpha (static_cast<juce::uint8> (0x33)));
    g.drawLine (7.0f, cy, grooveWidth - 3.0f, cy, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x66)));
    g.drawLine (zeroX, cy - 7.5f, zeroX, cy + 7.5f, 1.2f);

    // Centres the 10 pixel thumb on the value but keeps it inside the groove: with a groove width
    // of 100 and value 1, the left edge is 92 instead of 97, and the right edge ends at 102.
    const auto thumbLeft = valueX - 5.0f < 2.0f ? 2.0f : juce::jmin (grooveWidth - 8.0f, valueX - 5.0f);
    const juce::Rectangle<float> thumb (thumbLeft, cy - 10.0f, 10.0f, 20.0f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.fillRoundedRectangle (thumb.translated (1.0f, 1.4f), 1.5f);

    g.setGradientFill (juce::ColourGradient (m_thumbColour.brighter (0.18f), thumbLeft + 5.0f, cy - 10.0f,
                                             m_thumbColour.darker (0.22f), thumbLeft + 5.0f, cy + 10.0f, false));
    g.fillRoundedRectangle (thumb, 1.5f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.drawRoundedRectangle (thumb, 1.5f, 1.2f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x66)));
    g.fillRect (juce::Rectangle<float> (thumbLeft + 4.7f, cy - 5.0f, 2.0f, 10.0f));
    g.setColour (m_fillColour.brighter (0.2f).withAlpha (static_cast<juce::uint8> (0x4c)));
    g.fillRect (juce::Rectangle<float> (thumbLeft + 4.0f, cy - 5.0f, 2.0f, 10.0f));
}
