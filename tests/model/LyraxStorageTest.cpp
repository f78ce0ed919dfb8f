/*
 * Pins where the settings file lies and the juce::PropertiesFile options that go with it, so that
 * a changed name or folder, which would leave saved settings behind, shows up as a failure.
 */
#include "model/LyraxStorage.h"

#include "platform/ProductFolders.h"

#include <gtest/gtest.h>

TEST (LyraxStorage, TheSettingsFileLiesInTheProductDataFolder)
{
    EXPECT_EQ (LyraxStorage::settingsFile(), lyrax::productDataFolder().getChildFile ("Lyrax Dizud.settings.xml"));
    EXPECT_EQ (LyraxStorage::dataDirectory(), lyrax::productDataFolder());

    const auto options = LyraxStorage::settingsOptions();
    EXPECT_EQ (options.applicationName, "Lyrax Dizud");
    EXPECT_EQ (options.filenameSuffix, "settings.xml");
    EXPECT_EQ (options.folderName, "ZodivodOruri/LyraxDerod");
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    // Without a process lock, PropertiesFile does not guard the file against other processes.
    EXPECT_EQ (options.processLock, nullptr);
}
