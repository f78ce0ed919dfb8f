#pragma once

#include "editor/ButtonToolbarItemComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Several toolbar buttons side by side in one rounded frame (the note tools). Not a
    button itself; owns its buttons. Works on a horizontal toolbar only. Message thread
    only. */
class ToolbarButtonGroup : public juce::ToolbarItemComponent
{
public:
    explicit ToolbarButtonGroup (int id);
    ~ToolbarButtonGroup() override;

    /** Appends `button` (owned; null is ignored), `width` pixels wide. */
    void AddButton (ButtonToolbarItemComponent* button, int width);

    void resized() override;
    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>& area) override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    /** 12 + the widths + the gaps between neighbours. */
    int getGroupWidth() const;

    juce::OwnedArray<ButtonToolbarItemComponent> buttons;
    juce::Array<int> buttonWidths;
    int gap = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarButtonGroup)
};
