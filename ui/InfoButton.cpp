/*
 * Draws a round help button and opens a call-out for it when clicked. popupInfo builds an
 * InfoWindow from the rich text that infoContent returns or, when that callback is empty, from the
 * plain string. The window measures its text and sets its own size in the constructor, and paint
 * later draws the same text into that size.
 */
#include "ui/InfoButton.h"

#include "ui/LyraxColourIds.h"

#include <cmath>

namespace
{
// Shared by the measuring constructor and by paint; if the two differed, text could run outside
// the window.
constexpr float plainFontHeight = 15.0f;
constexpr float plainLeft = 5.0f;
constexpr float plainFirstBaseline = 20.0f;
} // namespace

InfoButton::InfoButton (const juce::String& infoToShow)
    : juce::Button ({}),
      info (infoToShow)
{}

void InfoButton::clicked()
{
    popupInfo();
}

void InfoButton::popupInfo()
{
    std::unique_ptr<InfoWindow> window;
    if (infoContent)
        window = std::make_unique<InfoWindow> (infoContent());
    else
        window = std::make_unique<InfoWindow> (info);

    // The call-out takes over the window. With no parent given, the area is read in screen
    // coordinates, hence getScreenBounds.
    juce::CallOutBox::launchAsynchronously (std::move (window), getScreenBounds(), nullptr);
}

void InfoButton::paintButton (juce::Graphics& g, bool isOver, bool isDown)
{
    const auto accent = findColour (LyraxColourIds::accentColourId);
    // Inset by 2 pixels on each side, so a 16-pixel button gets a 12-pixel ring; jmax keeps a tiny
    // button from producing a negative size.
    const auto ring = juce::Rectangle<float> (2.0f, 2.0f, juce::jmax (0.0f, static_cast<float> (getWidth()) - 4.0f),
                                              juce::jmax (0.0f, static_cast<float> (getHeight()) - 4.0f));

    juce::Colour colour;
    if (isDown)
    {
        colour = accent;
    }
    else if (isOver)
    {
        g.setColour (accent.darker (0.6f));
        g.fillEllipse (ring);
        colour = accent.brighter (0.4f);
    }
    else
    {
        colour = accent.withAlpha (static_cast<juce::uint8> (0xb2));
    }

    g.setColour (colour);
    g.drawEllipse (ring, 1.0f);
    g.drawText ("?", getLocalBounds().reduced (4), juce::Justification::centred, false);
}

//==============================================================================
InfoButton::InfoWindow::InfoWindow (const juce::String& text)
    : plainText (text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (juce::Font (plainFontHeight),
                             plainText,
                             plainLeft,
                             plainFirstBaseline,
                             static_cast<float> (textWidth),
                             juce::Justification::left);
    const auto bounds = glyphs.getBoundingBox (0, -1, true);
    // A box of 180.6 by 34.2 gives a window of 200 by 50. Paint then wraps at 190, wider than the
    // measured lines, so they do not break again.
    setSize (juce::jmax (0, static_cast<int> (bounds.getWidth()) + 20), juce::jmax (0, static_cast<int> (bounds.getHeight()) + 16));
}

InfoButton::InfoWindow::InfoWindow (const juce::AttributedString& richText)
    : useLayout (true)
{
    richLayout.createLayout (richText, static_cast<float> (textWidth));
    // Rounded up so that no fraction of a glyph is cut off: 180.2 becomes 181, plus 5 pixels on
    // either side.
    setSize (static_cast<int> (std::ceil (richLayout.getWidth())) + 10, static_cast<int> (std::ceil (richLayout.getHeight())) + 10);
}

void InfoButton::InfoWindow::paint (juce::Graphics& g)
{
    if (useLayout)
    {
        richLayout.draw (g, juce::Rectangle<float> (5.0f, 5.0f, juce::jmax (0.0f, static_cast<float> (getWidth()) - 10.0f),
                                                    juce::jmax (0.0f, static_cast<float> (getHeight()) - 10.0f)));
        return;
    }

    g.setColour (findColour (LyraxColourIds::callOutTextColourId));
    g.setFont (juce::Font (plainFontHeight));
    g.drawMultiLineText (plainText, static_cast<int> (plainLeft), static_cast<int> (plainFirstBaseline), getWidth() - 10);
}
