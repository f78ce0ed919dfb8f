#pragma once

/** One tab of the settings window. The window asks every page to save when the user
    presses Ok, then saves the settings file. Message thread only. */
class LyraxSettingsPage
{
public:
    virtual ~LyraxSettingsPage() = default;

    /** Writes the page's values to the application settings; called once, on Ok. */
    virtual void SaveSettings() = 0;
};
