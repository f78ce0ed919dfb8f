#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A short vertical line between toolbar items, as high as a button (17 px at most).
    Not a button; horizontal toolbars only. Message thread only. */
class ButtonHeightToolbarSeparator : public juce::ToolbarItemComponent
{
public:
    explicit ButtonHeightToolbarSeparator (int id);
    ~ButtonHeightToolbarSeparator() override;

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonHeightToolbarSeparator)
};
