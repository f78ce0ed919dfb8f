/*
 * Arranges the About dialog's content as a logo with one centred line of text below it. The
 * constructor fills both children once, and resized() hands out the height from top to bottom, so
 * a window that is too low loses the text line first, then the gap, then part of the logo.
 */
#include "editor/AboutWindow.h"

#include "editor/ToolbarIcons.h"
#include "ui/LyraxColourIds.h"

namespace
{
constexpr int logoHeight = 226;
constexpr int gapBelowLogo = 10;
constexpr int versionLineHeight = 24;
constexpr const char* versionNumber = "1.0.00";
} // namespace

AboutWindow::AboutWindow()
{
    logo.setImage (ToolbarIcons::aboutLogo(), juce::RectanglePlacement::centred);

    versionLine.setText (versionText(), juce::dontSendNotification);
    versionLine.setJustificationType (juce::Justification::centred);
    versionLine.setColour (juce::Label::textColourId, findColour (LyraxColourIds::listTextColourId));

    addAndMakeVisible (logo);
    addAndMakeVisible (versionLine);
}

AboutWindow::~AboutWindow()
{
    if (onClose)
        onClose();
}

juce::String AboutWindow::versionText()
{
    const auto built = juce::Time::getCompilationDate();
    return "Version " + juce::String (LYRAX_PRODUCT_NAME) + "  " + versionNumber + "    Build date: "
           + juce::String (built.getDayOfMonth()) + " " + built.getMonthName (true) + " " + juce::String (built.getYear());
}

void AboutWindow::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LyraxColourIds::panelColourId));
}

void AboutWindow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto logoH = juce::jmin (h, logoHeight);
    logo.setBounds (0, 0, w, logoH);

    auto remaining = h - logoH;
    const auto gap = juce::jmin (remaining, gapBelowLogo);
    remaining -= gap;
    // At the dialog's height of 360, 124 pixels remain and the line gets its full 24 at y 236; at
    // 240 only 4 remain.
    versionLine.setBounds (0, logoH + gap, w, juce::jmin (remaining, versionLineHeight));
}
