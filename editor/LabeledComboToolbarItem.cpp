/*
 * Places a label and a combo box side by side in a toolbar item: the label gets the width its text
 * needs, the combo box the rest.
 */
#include "editor/LabeledComboToolbarItem.h"

#include "editor/ToolbarComboLayout.h"

LabeledComboToolbarItem::LabeledComboToolbarItem (int id, const juce::String& labelText, int minimumLabelWidth)
    : juce::ToolbarItemComponent (id, labelText, false),
      minLabelWidth (minimumLabelWidth)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    // A scale of 1 keeps the label from squeezing its text horizontally.
    label.setMinimumHorizontalScale (1.0f);
    comboBox.setEditableText (false);
    comboBox.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    addAndMakeVisible (comboBox);
    setSize (220, 28);
}

LabeledComboToolbarItem::~LabeledComboToolbarItem() = default;

void LabeledComboToolbarItem::resized()
{
    const auto textWidth = ToolbarComboLayout::labelTextWidth (label) + 12;
    const auto usable = juce::jmax (getWidth() - 12, 0);
    // In an item 220 wide, 208 are usable; a text width of 40 and a smaller minimum give the label
    // 52 and the combo box 156. The cap at usable keeps the combo box's width from going negative.
    const auto labelWidth = juce::jmin (juce::jmax (minLabelWidth, textWidth), usable);
    const auto innerHeight = juce::jmax (getHeight() - 4, 0);

    label.setBounds (6, 2, labelWidth, innerHeight);
    comboBox.setBounds (6 + labelWidth, innerHeight / 2 - 12, usable - labelWidth, ToolbarComboLayout::comboHeight);
}

bool LabeledComboToolbarItem::getToolbarItemSizes (int, bool isVertical, int& preferred, int& minimum, int& maximum)
{
    if (isVertical)
        return false;

    preferred = preferredSize;
    minimum = minSize;
    maximum = maxSize;
    return true;
}

void LabeledComboToolbarItem::contentAreaChanged (const juce::Rectangle<int>& area)
{
    ToolbarComboLayout::centreInContentArea (comboBox, area);
}
