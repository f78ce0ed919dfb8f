/*
 * Paints a flat button in layers: body and outline, focus ring, then caption. The variant is read
 * anew at each paint from a property and the component name. The body colour is settled first,
 * with hover and press applied, because a primary button's caption colour is derived from it.
 */
#include "drummidi/MappingDialogButton.h"

#include "drummidi/MappingDialogLabel.h"

#include <cmath>

namespace DrumMidi
{
namespace
{
    const juce::Identifier primaryProperty ("mappingPrimary");
    const juce::String textStyleName ("Text");

    constexpr float cornerSize = 4.0f;
    constexpr float focusCornerSize = 3.0f;
    constexpr float hoverBrighten = 0.08f;
    constexpr float pressDarken = 0.1f;
    constexpr float bodyContrast = 0.08f;
    constexpr float outlineAlpha = 0.22f;
    constexpr float disabledFade = 0.45f;
    constexpr float captionHeight = 14.0f;
} // namespace

MappingDialogButton::MappingDialogButton (const juce::String& caption)
    : juce::TextButton (caption)
{
}

MappingDialogButton::~MappingDialogButton() = default;

juce::Colour MappingDialogButton::primaryCaptionColour (juce::Colour body)
{
    const auto r = body.getFloatRed();
    const auto g = body.getFloatGreen();
    const auto b = body.getFloatBlue();
    // The weights add up to 1, so a grey yields its own level. Pure green gives sqrt (0.691),
    // about 0.83, and a black caption; pure blue gives about 0.26 and a white one.
    const auto perceived = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return perceived >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

void MappingDialogButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool primary = static_cast<bool> (getProperties().getWithDefault (primaryProperty, false));
    // The constructor uses the caption as the name, so a button with another caption needs
    // setName() to get this style.
    const bool textStyle = getName() == textStyleName;

    const auto ink = findColour (juce::Label::textColourId);
    auto body = primary ? findColour (juce::TextButton::buttonOnColourId)
                        : findColour (juce::ResizableWindow::backgroundColourId).contrasting (bodyContrast);
    if (highlighted)
        body = body.brighter (hoverBrighten);
    if (down)
        body = body.darker (pressDarken);

    const auto fade = isEnabledWithParents (*this) ? 1.0f : disabledFade;
    const auto bounds = getLocalBounds().toFloat();
    // Half a pixel of inset keeps the 1 px outline, which is centred on the edge, inside the
    // component. The cap at half the size stops a tiny button from getting a negative area.
    const auto bodyArea = bounds.reduced (juce::jmin (0.5f, bounds.getWidth() / 2.0f), juce::jmin (0.5f, bounds.getHeight() / 2.0f));

    if (highlighted || ! textStyle)
    {
        g.setColour (body.withMultipliedAlpha (fade));
        g.fillRoundedRectangle (bodyArea, cornerSize);
        if (! textStyle)
        {
            g.setColour (ink.withAlpha (outlineAlpha * fade));
            g.drawRoundedRectangle (bodyArea, cornerSize, 1.0f);
        }
    }

    // The ring is drawn for text-style buttons too and is not faded.
    if (hasKeyboardFocus (false))
    {
        g.setColour (findColour (juce::TextButton::buttonOnColourId));
        g.drawRoundedRectangle (bounds.reduced (juce::jmin (2.0f, bounds.getWidth() / 2.0f), juce::jmin (2.0f, bounds.getHeight() / 2.0f)),
                                focusCornerSize,
                                1.0f);
    }

    const auto caption = primary ? primaryCaptionColour (body) : ink;
    g.setColour (caption.withMultipliedAlpha (fade));
    g.setFont (juce::Font (captionHeight));
    // One line only; a minimum scale of 0 selects JUCE's default limit for squeezing text.
    g.drawFittedText (getButtonText(),
                      juce::Rectangle<int> (5, 2, juce::jmax (0, getWidth() - 10), juce::jmax (0, getHeight() - 4)),
                      juce::Justification::centred,
                      1,
                      0.0f);
}

void primaryButton (juce::TextButton& button)
{
    // Setting a property does not repaint the button, so do this before it is shown.
    button.getProperties().set (primaryProperty, true);
}
} // namespace DrumMidi
