/*
 * Shows a job's text beside a progress bar in a small rounded panel. A timer started at the end of
 * construction refreshes the bar every 40 ms, 25 times a second, until the destructor stops it.
 */
#include "ui/ProgressGaugeGuiAttachment.h"

#include "ui/LyraxColourIds.h"

namespace
{
constexpr int gaugeWidth = 250;
constexpr int gaugeHeight = 25;
constexpr int refreshIntervalMs = 40;
constexpr int labelMaxWidth = 100;
constexpr int margin = 3;
} // namespace

ProgressGaugeGuiAttachment::ProgressGaugeGuiAttachment (const juce::String& jobText, std::shared_ptr<ProgressMonitorTask> jobRecord)
    : job (std::move (jobRecord))
{
    label.setJustificationType (juce::Justification::centred);
    label.setText (jobText, juce::dontSendNotification);
    addAndMakeVisible (label);

    progressBar.setPercentageDisplay (false);
    addAndMakeVisible (progressBar);

    setAlpha (0.95f);
    // Sizing comes after both children are added and triggers resized(), which gives them their
    // first bounds.
    setSize (gaugeWidth, gaugeHeight);
    startTimer (refreshIntervalMs);
}

ProgressGaugeGuiAttachment::~ProgressGaugeGuiAttachment()
{
    stopTimer();
}

void ProgressGaugeGuiAttachment::updateProgressBar()
{
    // A negative value makes the JUCE progress bar show its activity animation instead of a filled
    // share.
    progressValue = indeterminate ? -1.0 : 0.0;
    progressBar.repaint();
}

void ProgressGaugeGuiAttachment::timerCallback()
{
    updateProgressBar();
}

void ProgressGaugeGuiAttachment::resized()
{
    const auto w = juce::jmax (0, getWidth() - 2 * margin);
    const auto h = juce::jmax (0, getHeight() - 2 * margin);

    label.setBounds (margin, margin, juce::jmin (w, labelMaxWidth), h);

    // A bar narrower than a few pixels would show nothing useful: it gets no width.
    const auto rest = w - label.getWidth();
    // At the initial width of 250, w is 244 and the label takes 100, so the bar runs from 108 to
    // 242, with 5 px free on either side.
    progressBar.setBounds (label.getWidth() + 8, margin, rest >= 11 ? rest - 10 : 0, h);
}

void ProgressGaugeGuiAttachment::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (findColour (LyraxColourIds::panelColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (findColour (LyraxColourIds::accentColourId));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}
