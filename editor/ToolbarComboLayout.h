#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Layout rules that the toolbar's combo items share. */
namespace ToolbarComboLayout
{
/** The height of a toolbar combo box laid out by its item. */
constexpr int comboHeight = 28;

/** The width of the label's text in the look and feel's label font, rounded up. */
inline int labelTextWidth (juce::Label& label)
{
    return static_cast<int> (std::ceil (label.getLookAndFeel().getLabelFont (label).getStringWidthFloat (label.getText())));
}

/** Centres `box` in `area`: 2 px narrower than it, and 2 px lower when the area is less
    than 24 px high, else 22 px high. */
inline void centreInContentArea (juce::Component& box, const juce::Rectangle<int>& area)
{
    const auto height = area.getHeight() < 24 ? area.getHeight() - 2 : 22;
    box.setSize (area.getWidth() - 2, height);
    box.setCentrePosition (area.getCentre());
}
} // namespace ToolbarComboLayout
