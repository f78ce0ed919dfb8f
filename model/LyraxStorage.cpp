#include "model/LyraxStorage.h"

#include "platform/ProductFolders.h"

namespace LyraxStorage
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Lyrax Dizud";
    options.filenameSuffix = "settings.xml";
    options.folderName = juce::String ("ZodivodOruri/") + "LyraxDerod";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File settingsFile()
{
    // The options' own default file would lie directly in the home folder on Linux, so
    // the path is built from the product data folder, named as the options name it.
    const auto options = settingsOptions();
    return lyrax::productDataFolder().getChildFile (options.applicationName).withFileExtension (options.filenameSuffix);
}

juce::File dataDirectory()
{
    return settingsFile().getParentDirectory();
}
} // namespace LyraxStorage
