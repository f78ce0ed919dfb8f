/*
 * Draws the loop's bar as a plain rectangle: createPath builds it and paint fills it.
 */
#include "views/LoopCenterMarker.h"

LoopCenterMarker::LoopCenterMarker (LoopMarkerEventCallback& callback, juce::Colour colour)
    : BaseMarker (callback),
      m_colour (colour)
{
}

void LoopCenterMarker::createPath (juce::Rectangle<float> area, juce::Path& path)
{
    // Bounded by the component's height as well as the area's: 20 pixels give 18, and 1 gives 0.
    const auto height = juce::jmax (0.0f, juce::jmin (static_cast<float> (getHeight()) - 2.0f, area.getHeight() - 2.0f));
    path.clear();
    path.addRectangle (area.getX(), area.getY() + 1.0f, juce::jmax (area.getWidth(), 0.0f), height);
}

void LoopCenterMarker::paint (juce::Graphics& g)
{
    if (getWidth() == 0)
        return;

    g.setColour (m_colour);
    g.fillPath (m_path);
}
