/*
 * Draws a loop handle as two filled shields, a coloured one over a slightly larger black one.
 * resized builds both paths and paint fills them, black first.
 */
#include "views/LoopPointMarker.h"

namespace
{
constexpr float pointDepth = 6.0f; // how far the point reaches below the sides
} // namespace

LoopPointMarker::LoopPointMarker (LoopMarkerEventCallback& callback, juce::Colour colour)
    : BaseMarker (callback),
      m_colour (colour)
{
}

void LoopPointMarker::createPath (juce::Rectangle<float> area, juce::Path& path)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    path.clear();
    path.startNewSubPath (x, y);
    path.lineTo (x + w, y);
    // In an area 20 pixels high the sides end at 14 and the tip lies at 20.
    path.lineTo (x + w, y + h - pointDepth);
    path.lineTo (x + w / 2.0f, y + h);
    path.lineTo (x, y + h - pointDepth);
    path.closeSubPath();
}

void LoopPointMarker::resized()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    createPath ({ 0.0f, 0.0f, width, height }, m_path);
    // At 13 by 20 pixels the inner shield is 12 by 19; the black left uncovered around it is the
    // rim.
    createPath ({ 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f) }, m_innerPath);
}

void LoopPointMarker::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillPath (m_path);
    g.setColour (m_colour);
    g.fillPath (m_innerPath);
}
