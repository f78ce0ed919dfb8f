#pragma once

#include "ui/GuiAttachment.h"
#include "ui/ProgressGaugeGuiAttachment.h"

#include <memory>
#include <string>

/** The base of components that show the progress of jobs: it places one attachment at
    a time, such as a progress gauge, into its host component at (1, 2).

    A job pool would report its jobs through onJobAdded and onJobRemoved on the message
    thread; the program has none, so sites such as the note editor create their gauges
    themselves and place them with AddGuiAttachment and RemoveGuiAttachment, which they
    may override. Message thread only.
*/
class ProgressMonitorSite
{
public:
    /** `jobNameFilter` and `gaugeText` serve jobs of a pool: the names of the jobs it
        would show and the text of their gauges. `host` receives the attachments (may
        be null: nothing is placed); gauges are only created while `enabled`. */
    ProgressMonitorSite (std::string jobNameFilter, std::string gaugeText, juce::Component* host, bool enabled);

    /** Releases the current attachment. */
    virtual ~ProgressMonitorSite();

    /** A job started: while enabled, a gauge with the gauge text is placed for it. */
    virtual void onJobAdded (std::shared_ptr<ProgressMonitorTask> job);

    /** A job ended: its gauge is taken out. */
    virtual void onJobRemoved (std::shared_ptr<ProgressMonitorTask> job);

    /** Makes `attachment` the current one, releasing the site's hold on the previous
        one; a non-empty one is shown in the host at (1, 2), keeping its size. */
    virtual void AddGuiAttachment (std::shared_ptr<GuiAttachment> attachment);

    /** Takes the current attachment out of the host, whichever is passed, and clears it. */
    virtual void RemoveGuiAttachment (std::shared_ptr<GuiAttachment> attachment);

protected:
    const std::string jobNameFilter;
    const std::string gaugeText;
    juce::Component* host = nullptr;
    std::shared_ptr<GuiAttachment> currentAttachment;
    bool enabled = true;

private:
    JUCE_DECLARE_NON_COPYABLE (ProgressMonitorSite)
};
