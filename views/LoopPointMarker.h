#pragma once

#include "views/BaseMarker.h"

/** The handle at one end of the loop: a shield in the loop colour with a thin black rim
    whose point marks the loop's begin or end. */
class LoopPointMarker : public BaseMarker
{
public:
    LoopPointMarker (LoopMarkerEventCallback& callback, juce::Colour colour);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    /** A shield: straight sides, and a point 6 pixels below them at the bottom centre. */
    void createPath (juce::Rectangle<float> area, juce::Path& path) override;

    juce::Path m_innerPath; // the outline inset by half a pixel, filled in the colour
    juce::Colour m_colour;
};
