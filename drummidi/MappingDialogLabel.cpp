/*
 * Draws the dialogs' text labels and holds two helpers, one that sets up a label and one that
 * tests the enabled state up the parent chain, which the dialog button uses for its fading as
 * well.
 */
#include "drummidi/MappingDialogLabel.h"

namespace DrumMidi
{
namespace
{
    constexpr float disabledTextAlpha = 0.5f;
    constexpr int sidePadding = 5;
    constexpr int maxLines = 2;
} // namespace

MappingDialogLabel::~MappingDialogLabel() = default;

void MappingDialogLabel::paint (juce::Graphics& g)
{
    auto colour = findColour (juce::Label::textColourId);
    if (! isEnabledWithParents (*this))
        colour = colour.withMultipliedAlpha (disabledTextAlpha);

    g.setColour (colour);
    g.setFont (getFont());
    // Below 10 px of width the text area is clamped to zero instead of going negative.
    g.drawFittedText (getText(),
                      juce::Rectangle<int> (sidePadding, 0, juce::jmax (0, getWidth() - 2 * sidePadding), getHeight()),
                      getJustificationType(),
                      maxLines,
                      0.0f);
}

void label (juce::Label& target, const juce::String& text, float height)
{
    target.setText (text, juce::dontSendNotification);
    target.setFont (juce::Font (height));
    target.setInterceptsMouseClicks (false, false);
}

bool isEnabledWithParents (const juce::Component& component)
{
    // The walk starts at the component itself, so one without a parent answers for itself alone.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}
} // namespace DrumMidi
