#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toolbar button that shows its label as text, in the accent or the icon colour; a
    button that toggles on click shows the dimmed colour while off. Made by the toolbar
    factory ("DAW"); owned by the toolbar. Message thread only. */
class TextToolbarButton : public juce::ToolbarButton
{
public:
    /** @param togglesOnClick  a click flips the toggle state
        @param width           the item's width on the toolbar, pixels
        @param accent          draw in the accent colour rather than the icon colour */
    TextToolbarButton (int id, const juce::String& label, bool togglesOnClick, const juce::String& tooltip, int width, bool accent);
    ~TextToolbarButton() override;

    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;

    int itemWidth;
    bool useAccentColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextToolbarButton)
};
