/*
 * Draws a one pixel line centred in a toolbar item of fixed width. All three size values are
 * equal, so the toolbar can neither stretch nor shrink the item.
 */
#include "editor/ButtonHeightToolbarSeparator.h"

#include "ui/LyraxColourIds.h"

namespace
{
constexpr int separatorWidth = 12;
constexpr int maximumLineHeight = 17;
constexpr juce::uint8 lineAlpha = 0x40;
} // namespace

ButtonHeightToolbarSeparator::ButtonHeightToolbarSeparator (int id)
    : juce::ToolbarItemComponent (id, {}, false)
{
}

ButtonHeightToolbarSeparator::~ButtonHeightToolbarSeparator() = default;

bool ButtonHeightToolbarSeparator::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // False tells the toolbar that the item does not fit this orientation.
    if (isVertical)
        return false;

    preferredSize = minSize = maxSize = separatorWidth;
    return true;
}

void ButtonHeightToolbarSeparator::paintButtonArea (juce::Graphics& g, int width, int height, bool, bool)
{
    const auto lineHeight = juce::jmin (maximumLineHeight, height);

    if (lineHeight <= 0)
        return;

    g.setColour (findColour (LyraxColourIds::iconColourId).withAlpha (lineAlpha));
    // An area 12 wide and 28 high gives x 6, y 5 and height 17.
    g.fillRect (width / 2, (height - lineHeight) / 2, 1, lineHeight);
}
