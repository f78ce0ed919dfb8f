/*
 * Opens the capture folder, read afresh from the settings at each click, so a changed folder needs
 * no update here.
 */
#include "ui/ViewCaptureFolderComponent.h"

ViewCaptureFolderComponent::ViewCaptureFolderComponent (const juce::String& name, AppSettings& settings)
    : juce::ButtonPropertyComponent (name, false),
      revealFolder ([] (const juce::File& folder) { folder.revealToUser(); }),
      appSettings (settings)
{
    refresh();
}

juce::String ViewCaptureFolderComponent::getButtonText() const
{
    return "View...";
}

void ViewCaptureFolderComponent::buttonClicked()
{
    const auto folder = appSettings.GetCaptureFolder();
    // The last test matters because revealFolder is public and calling an empty std::function
    // throws.
    if (folder.getFullPathName().isNotEmpty() && folder.exists() && revealFolder)
        revealFolder (folder);
}
