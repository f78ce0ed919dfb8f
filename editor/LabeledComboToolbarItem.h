#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toolbar item with a right-aligned label before a combo box ("Model:"). Not a
    button; horizontal toolbars only. Owned by the toolbar. Message thread only. */
class LabeledComboToolbarItem : public juce::ToolbarItemComponent
{
public:
    /** @param minimumLabelWidth  the label is at least this wide, pixels */
    LabeledComboToolbarItem (int id, const juce::String& labelText, int minimumLabelWidth);
    ~LabeledComboToolbarItem() override;

    void resized() override;
    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& area) override;

    juce::Label label;
    juce::ComboBox comboBox;
    int minLabelWidth;
    int minSize = 80;
    int preferredSize = 200;
    int maxSize = 300;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledComboToolbarItem)
};
