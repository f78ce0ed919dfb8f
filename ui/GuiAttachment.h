#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that a ProgressMonitorSite places into its host to show a job, such as
    a ProgressGaugeGuiAttachment. Shared through std::shared_ptr; it lives as long as
    its last holder. Message thread only. */
class GuiAttachment : public juce::Component
{
public:
    ~GuiAttachment() override = default;
};
