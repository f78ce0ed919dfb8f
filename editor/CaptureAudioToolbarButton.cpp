/*
 * Paints the capture switch as a dot with a caption beside it. Both are chosen from the button's
 * toggle state at each repaint, so there is no separate capturing flag to keep in step.
 */
#include "editor/CaptureAudioToolbarButton.h"

#include "ui/LyraxColourIds.h"
#include "ui/LyraxToolbarStyle.h"

namespace
{
constexpr int dotX = 8;
constexpr int dotSize = 10;
constexpr int textX = 26;
constexpr int textRightMargin = 4;
} // namespace

CaptureAudioToolbarButton::CaptureAudioToolbarButton()
    : TextToolbarButton (toolbarItemId, "Capture Audio", true, "Click to record audio for processing", 120, false)
{
}

CaptureAudioToolbarButton::~CaptureAudioToolbarButton() = default;

void CaptureAudioToolbarButton::paintButtonArea (juce::Graphics& g, int width, int height, bool, bool)
{
    const auto capturing = getToggleState();

    g.setColour (capturing ? juce::Colours::red.brighter (0.3f) : juce::Colours::darkred.darker (0.2f));
    g.fillEllipse (static_cast<float> (dotX), static_cast<float> ((height - dotSize) / 2), static_cast<float> (dotSize),
                   static_cast<float> (dotSize));

    auto textColour = findColour (LyraxColourIds::iconColourId);
    if (! isEnabled())
    {
        // The level is the mean of the three channels on a scale of 0 to 1: (200, 100, 0) gives
        // 300 / 765, about 0.39. The resulting grey is then darkened, and the alpha is kept.
        const auto level = static_cast<float> (textColour.getRed() + textColour.getGreen() + textColour.getBlue()) / 765.0f;
        textColour = juce::Colour::greyLevel (level).withAlpha (textColour.getAlpha()).darker (0.3f);
    }

    g.setColour (textColour);
    g.setFont (LyraxToolbarStyle::textFont());
    // The dot ends at x 18, which leaves 8 pixels before the text.
    g.drawFittedText (capturing ? "Stop Capture" : "Capture Audio", textX, 0, width - textX - textRightMargin, height,
                      juce::Justification::centredLeft, 1);
}
