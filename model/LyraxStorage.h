#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where the product keeps its own files: the application settings file and the data
    folder that holds it (with the "logs" and "diagnostics" folders beside it). Nothing
    is created here. Any thread.
*/
namespace LyraxStorage
{
/** The options of the application settings file: XML, case-sensitive keys, saved by
    the callers after every change, no process lock. */
juce::PropertiesFile::Options settingsOptions();

/** The application settings file, "Lyrax Dizud.settings.xml" in the product data folder. */
juce::File settingsFile();

/** The folder that holds the settings file: the product data folder. */
juce::File dataDirectory();
} // namespace LyraxStorage
