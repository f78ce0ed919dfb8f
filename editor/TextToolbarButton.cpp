/*
 * Draws a toolbar button as a line of text in place of an icon, at a width fixed on construction.
 * The click mode set there also steers the painting, because a toggling button takes its colour
 * from its current state.
 */
#include "editor/TextToolbarButton.h"

#include "editor/ToolbarColours.h"
#include "ui/LyraxColourIds.h"
#include "ui/LyraxToolbarStyle.h"

TextToolbarButton::TextToolbarButton (int id,
                                      const juce::String& label,
                                      bool togglesOnClick,
                                      const juce::String& tooltip,
                                      int width,
                                      bool accent)
    // The framework's toolbar button needs a normal image: an empty drawable shows nothing.
    : juce::ToolbarButton (id, label, std::make_unique<juce::DrawableComposite>(), nullptr),
      itemWidth (width),
      useAccentColour (accent)
{
    setClickingTogglesState (togglesOnClick);
    setTooltip (tooltip);
}

TextToolbarButton::~TextToolbarButton() = default;

bool TextToolbarButton::getToolbarItemSizes (int, bool, int& preferredSize, int& minSize, int& maxSize)
{
    // Equal sizes keep the toolbar from stretching or shrinking the item, on a horizontal and a
    // vertical bar alike.
    preferredSize = minSize = maxSize = itemWidth;
    return true;
}

void TextToolbarButton::paintButtonArea (juce::Graphics& g, int width, int height, bool, bool)
{
    auto colour = findColour (useAccentColour ? LyraxColourIds::accentColourId : LyraxColourIds::iconColourId);

    // Both tests are needed: a button that does not toggle on click is normally off too and would
    // otherwise look dimmed. A red of 210 dims to 150.
    if (getClickingTogglesState() && ! getToggleState())
        colour = ToolbarColours::dimmedIconColour (colour);

    g.setColour (colour);
    g.setFont (LyraxToolbarStyle::textFont());
    g.drawText (getButtonText(), 0, 0, width, height, juce::Justification::centred, true);
}
