/*
 * Shows a title row in the accent and panel colours of a shared look and feel while drawing
 * through a private one. The constructor installs the private one, and lookAndFeelChanged copies
 * the shared colours across each time it runs.
 */
#include "ui/LyraxLabelPropertyComponent.h"

#include "ui/LyraxColourIds.h"

namespace
{
// A colour of the shared table; black when the table lacks it.
juce::Colour tableColour (const juce::LookAndFeel& lookAndFeel, int colourId)
{
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : juce::Colours::black;
}
} // namespace

LyraxLabelPropertyComponent::LyraxLabelPropertyComponent (LyraxLookAndFeel& lookAndFeelToUse,
                                                          const juce::String& title,
                                                          int rowHeight,
                                                          bool useThemeColoursToUse,
                                                          juce::Font font,
                                                          juce::Justification justification)
    : juce::PropertyComponent (title, rowHeight),
      useThemeColours (useThemeColoursToUse),
      labelLookAndFeel (lookAndFeelToUse),
      lookAndFeel (lookAndFeelToUse)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (justification);
    titleLabel.setFont (font);
    addAndMakeVisible (titleLabel);

    setLookAndFeel (&labelLookAndFeel);
    lookAndFeelChanged();
}

LyraxLabelPropertyComponent::~LyraxLabelPropertyComponent()
{
    // labelLookAndFeel is destroyed before the base class, so the component must let go of it
    // first.
    setLookAndFeel (nullptr);
}

void LyraxLabelPropertyComponent::lookAndFeelChanged()
{
    juce::PropertyComponent::lookAndFeelChanged();
    if (! useThemeColours)
        return;

    // Read from the shared table, because the row's own look and feel starts in a fixed theme and
    // does not follow applyTheme on the shared one. The results go into the private table and the
    // label, which leaves other rows untouched.
    const auto accent = tableColour (lookAndFeel, LyraxColourIds::accentColourId);
    const auto panel = tableColour (lookAndFeel, LyraxColourIds::panelColourId);
    titleLabel.setColour (juce::Label::textColourId, accent);
    labelLookAndFeel.setColour (juce::PropertyComponent::backgroundColourId, panel);
    labelLookAndFeel.setColour (juce::PropertyComponent::labelTextColourId, accent);
    repaint();
}

void LyraxLabelPropertyComponent::resized()
{
    titleLabel.setBounds (getLocalBounds());
}
