#pragma once

#include "views/BaseMarker.h"

/** The bar between the loop's two handles; dragging it moves the whole loop. */
class LoopCenterMarker : public BaseMarker
{
public:
    LoopCenterMarker (LoopMarkerEventCallback& callback, juce::Colour colour);

    void paint (juce::Graphics&) override;

private:
    /** The area less a pixel at the top and the bottom. */
    void createPath (juce::Rectangle<float> area, juce::Path& path) override;

    juce::Colour m_colour;
};
