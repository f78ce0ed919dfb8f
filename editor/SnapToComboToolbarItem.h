#pragma once

#include "editor/SnapGridSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The toolbar's "Snap:" item: a label before the snap grid selector. Not a button;
    horizontal toolbars only. Owned by the toolbar. Message thread only. */
class SnapToComboToolbarItem : public juce::ToolbarItemComponent
{
public:
    static constexpr int toolbarItemId = 7;

    SnapToComboToolbarItem();
    ~SnapToComboToolbarItem() override;

    void resized() override;
    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>& area) override;

    juce::Label label;
    SnapGridSelector selector;
    int minSize = 80;
    int preferredSize = 115;
    int maxSize = 115;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapToComboToolbarItem)
};
