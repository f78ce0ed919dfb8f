/*
 * Lays out a row of buttons at given widths and paints a rounded frame behind them. AddButton()
 * fills two parallel lists; getGroupWidth() sums them into the size asked of the toolbar, and
 * contentAreaChanged() walks them to place the buttons. Both count the same margin and gap, so a
 * change to one must be made in the other.
 */
#include "editor/ToolbarButtonGroup.h"

#include "ui/LyraxColourIds.h"

namespace
{
constexpr int sideMargin = 6; // before the first button and after the last
constexpr float frameHeight = 30.0f;
constexpr float frameCornerRadius = 5.0f;
// Out of 255, so about 4% for the fill and 30% for the outline; withAlpha() puts them in place of
// the theme colour's own alpha.
constexpr juce::uint8 frameFillAlpha = 0x09;
constexpr juce::uint8 frameOutlineAlpha = 0x4c;
} // namespace

ToolbarButtonGroup::ToolbarButtonGroup (int id)
    : juce::ToolbarItemComponent (id, {}, false)
{
}

ToolbarButtonGroup::~ToolbarButtonGroup() = default;

void ToolbarButtonGroup::AddButton (ButtonToolbarItemComponent* button, int width)
{
    if (button == nullptr)
        return;

    // Entry i of one list belongs to entry i of the other, so both must grow together. The new
    // button is not placed until the next resized().
    buttons.add (button);
    buttonWidths.add (width);
    addAndMakeVisible (button);
}

int ToolbarButtonGroup::getGroupWidth() const
{
    auto width = 2 * sideMargin;
    for (auto w : buttonWidths)
        width += w;
    // Three buttons of 30 with a gap of 4 take 12 + 90 + 8 = 110. Without jmax an empty group
    // would lose a gap and give 8 instead of 12.
    return width + gap * juce::jmax (0, buttonWidths.size() - 1);
}

void ToolbarButtonGroup::resized()
{
    contentAreaChanged (getLocalBounds());
}

bool ToolbarButtonGroup::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    if (isVertical)
        return false;

    preferredSize = minSize = maxSize = getGroupWidth();
    return true;
}

void ToolbarButtonGroup::contentAreaChanged (const juce::Rectangle<int>& area)
{
    auto x = area.getX() + sideMargin;

    for (int i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setBounds (x, area.getY(), buttonWidths[i], area.getHeight());
        x += buttonWidths[i] + gap;
    }
}

void ToolbarButtonGroup::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    // The frame spans the whole item, not the framework's inset content area.
    paintButtonArea (g, getWidth(), getHeight(), isMouseOver, isMouseDown);
}

void ToolbarButtonGroup::paintButtonArea (juce::Graphics& g, int width, int height, bool, bool)
{
    // The half pixel at the left and right keeps the outline's 1 px sides inside the item. The
    // integer division gives a whole y: height 35 gives 2. The literal 30 has to match
    // frameHeight.
    const juce::Rectangle<float> frame (0.5f, static_cast<float> ((height - 30) / 2), static_cast<float> (width) - 1.0f, frameHeight);

    g.setColour (findColour (LyraxColourIds::iconColourId).withAlpha (frameFillAlpha));
    g.fillRoundedRectangle (frame, frameCornerRadius);
    g.setColour (findColour (LyraxColourIds::outlineColourId).withAlpha (frameOutlineAlpha));
    g.drawRoundedRectangle (frame, frameCornerRadius, 1.0f);
}
