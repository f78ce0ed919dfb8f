/*
 * Creates the toolbar text font anew on each call and strokes a three-point chevron around the
 * area's centre; the area's size does not affect it.
 */
#include "ui/LyraxToolbarStyle.h"

namespace LyraxToolbarStyle
{
juce::Font textFont()
{
    return juce::Font ("Arial", "Regular", 14.0f);
}

void drawChevron (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto c = area.getCentre();
    juce::Path chevron;
    chevron.startNewSubPath (c.x - 4.0f, c.y - 2.0f);
    chevron.lineTo (c.x, c.y + 2.0f);
    chevron.lineTo (c.x + 4.0f, c.y - 2.0f);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace LyraxToolbarStyle
