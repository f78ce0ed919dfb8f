/*
 * Keeps at most one attachment on show in a host component. A starting job builds a gauge and
 * hands it to AddGuiAttachment, an ending job calls RemoveGuiAttachment; both are virtual, so an
 * override sees these gauges too. The shared state is currentAttachment, which holds what was
 * placed last and decides what the next removal takes out.
 */
#include "ui/ProgressMonitorSite.h"

namespace
{
// Where an attachment sits in its host.
const juce::Point<int> attachmentPosition (1, 2);
} // namespace

ProgressMonitorSite::ProgressMonitorSite (std::string filter, std::string text, juce::Component* hostComponent, bool isEnabled)
    : jobNameFilter (std::move (filter)),
      gaugeText (std::move (text)),
      host (hostComponent),
      enabled (isEnabled)
{
}

ProgressMonitorSite::~ProgressMonitorSite()
{
    currentAttachment.reset();
}

void ProgressMonitorSite::onJobAdded (std::shared_ptr<ProgressMonitorTask> job)
{
    if (! enabled)
        return;

    auto gauge = std::make_shared<ProgressGaugeGuiAttachment> (juce::String (gaugeText), std::move (job));
    // At this point indeterminate is still false, so the gauge starts with an empty bar, not
    // stripes.
    gauge->updateProgressBar();
    AddGuiAttachment (std::move (gauge));
}

void ProgressMonitorSite::onJobRemoved (std::shared_ptr<ProgressMonitorTask>)
{
    RemoveGuiAttachment (currentAttachment);
}

void ProgressMonitorSite::AddGuiAttachment (std::shared_ptr<GuiAttachment> attachment)
{
    // Releasing the previous attachment destroys it, and so takes it out of the host,
    // unless someone else still holds it.
    currentAttachment = std::move (attachment);
    if (currentAttachment == nullptr || host == nullptr)
        return;

    currentAttachment->setVisible (true);
    host->addAndMakeVisible (*currentAttachment);
    currentAttachment->setTopLeftPosition (attachmentPosition);
}

void ProgressMonitorSite::RemoveGuiAttachment (std::shared_ptr<GuiAttachment>)
{
    // The child is taken out explicitly because another holder of the shared pointer would keep it
    // alive, and on show, after the reset.
    if (currentAttachment != nullptr && host != nullptr)
        host->removeChildComponent (currentAttachment.get());
    currentAttachment.reset();
}
