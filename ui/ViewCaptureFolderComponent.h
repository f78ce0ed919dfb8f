#pragma once

#include "model/AppSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A settings row with a "View..." button that shows the capture folder in the file
    manager, when the folder exists. Message thread only. */
class ViewCaptureFolderComponent : public juce::ButtonPropertyComponent
{
public:
    /** `appSettings` supplies the folder and must outlive the row. */
    ViewCaptureFolderComponent (const juce::String& name, AppSettings& appSettings);

    void buttonClicked() override;
    juce::String getButtonText() const override;

    /** Shows a folder to the user; the file manager by default (juce::File::revealToUser). */
    std::function<void (const juce::File&)> revealFolder;

private:
    AppSettings& appSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewCaptureFolderComponent)
};
