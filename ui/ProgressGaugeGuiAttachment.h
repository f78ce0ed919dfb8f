#pragma once

#include "ui/GuiAttachment.h"

#include <memory>

/** The record of a job of a job pool. The program has no job pool: only the type is
    declared, and gauges are never given a record. */
class ProgressMonitorTask;

/** A small translucent strip, 250 x 25, that names a running job beside a progress bar.

    The job text sits at the left, at most 100 px wide; the bar takes the rest. Set
    `indeterminate` to show the moving stripes of a job of unknown length, then call
    updateProgressBar; a 40 ms timer refreshes the bar after that. Message thread only.
*/
class ProgressGaugeGuiAttachment : public GuiAttachment, private juce::Timer
{
public:
    /** `jobText` names the job; `job` is the job's record, empty for every gauge the
        program makes. */
    ProgressGaugeGuiAttachment (const juce::String& jobText, std::shared_ptr<ProgressMonitorTask> job);
    ~ProgressGaugeGuiAttachment() override;

    /** Sets the bar from the flags: the moving stripes while indeterminate, else empty. */
    void updateProgressBar();

    /** Whether the bar shows the moving stripes; false after construction. */
    bool indeterminate = false;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::shared_ptr<ProgressMonitorTask> job;
    double progressValue = 0.0; // -1 shows the stripes
    juce::Label label;
    juce::ProgressBar progressBar { progressValue };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressGaugeGuiAttachment)
};
