/*
 * Places a caption and the snap grid selector side by side in the width a horizontal toolbar
 * grants, by default between 80 and 115 pixels.
 */
#include "editor/SnapToComboToolbarItem.h"

#include "editor/ToolbarComboLayout.h"

SnapToComboToolbarItem::SnapToComboToolbarItem()
    : juce::ToolbarItemComponent (toolbarItemId, "Snap:", false)
{
    label.setText ("Snap:", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (label);
    addAndMakeVisible (selector);
    // setSize() runs resized() at once, which measures the caption, so the label's text must be
    // set before this.
    setSize (150, 28);
    selector.comboBox.setTooltip ("Change the snapping grid used when editing notes");
}

SnapToComboToolbarItem::~SnapToComboToolbarItem() = default;

void SnapToComboToolbarItem::resized()
{
    const auto usable = juce::jmax (getWidth() - 12, 0);
    // At width 115 with text 30 wide: usable is 103, slot 46, the label 42 wide, and the selector
    // runs from x 52 to 109, which leaves 6 pixels on the right.
    const auto slot = juce::jmin (ToolbarComboLayout::labelTextWidth (label) + 16, usable);
    const auto innerHeight = juce::jmax (getHeight() - 4, 0);

    label.setBounds (6, 2, juce::jmax (slot, 4) - 4, innerHeight);
    selector.setBounds (6 + slot, innerHeight / 2 - 12, usable - slot, ToolbarComboLayout::comboHeight);
}

bool SnapToComboToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferred, int& minimum, int& maximum)
{
    if (isVertical)
        return false;

    // The parameters are named differently from the header's, whose names would hide the fields
    // read here.
    preferred = preferredSize;
    minimum = minSize;
    maximum = maxSize;
    return true;
}

void SnapToComboToolbarItem::contentAreaChanged (const juce::Rectangle<int>& area)
{
    ToolbarComboLayout::centreInContentArea (selector, area);
}
