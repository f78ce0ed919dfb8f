#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ToolbarColours
{
/** The colour of a toggle tool's icon while it is off: red, green and blue each scaled
    by 5/7 and truncated, alpha kept. */
inline juce::Colour dimmedIconColour (juce::Colour colour)
{
    const auto dim = [] (juce::uint8 c) { return static_cast<juce::uint8> (c * 5 / 7); };
    return juce::Colour (dim (colour.getRed()), dim (colour.getGreen()), dim (colour.getBlue()), colour.getAlpha());
}
} // namespace ToolbarColours
