/*
 * Holds the shared settings in a JUCE properties object that is replaced as a whole on each load.
 * Construction and a change on disk both go through loadSettings to readSettingsFile, which checks
 * size and form before JUCE parses the file. Setters work the other way: under the properties lock
 * they note the old state, set the value and save, and put the old state back if the save fails.
 * Getters look the value up on each call, so they follow a reload without further work.
 */
#include "model/AppSettings.h"

#include "base/BoundedXml.h"
#include "model/LyraxDrumThemes.h"

#include <algorithm>
#include <cstring>

AppSettings::AppSettings (juce::File file)
    : settingsFile (std::move (file))
{
    // Loading comes first so that properties is set even when the constructor returns early below;
    // the getters and the destructor use it without a null check.
    loadSettings();

    const auto folder = settingsFile.getParentDirectory();
    if (const auto created = folder.createDirectory(); created.failed())
    {
        juce::Logger::writeToLog ("Cannot create settings directory: " + folder.getFullPathName() + ": "
                                  + created.getErrorMessage());
        // Without the folder there is nothing to watch, so this instance will not reload on later
        // changes, but its settings can still be read.
        return;
    }

    if (const auto watching = watcher.watchFolder (folder); watching.failed())
        juce::Logger::writeToLog (watching.getErrorMessage());

    watcher.coalesceEvents (reloadDelayMilliseconds);
    watcher.addListener (this);
}

AppSettings::~AppSettings()
{
    watcher.removeListener (this);

    // Only unsaved changes are written: every change was saved when it was made, and
    // writing the whole set again could put back values that another instance has just
    // replaced and this one has not read yet.
    properties->saveIfNeeded();
}

void AppSettings::loadSettings()
{
    // The new object is complete before the swap; the old one is destroyed with the local when
    // this returns.
    auto fresh = readSettingsFile (settingsFile);
    std::swap (properties, fresh);
}

namespace
{
// The binary form of a properties file after its tag: a 32-bit count of keys, then each
// key and its value as text ending in a NUL. JUCE reads as many pairs as the count says
// until its stream is exhausted; a count far beyond the data keeps it reading for long.
juce::Result checkBinaryForm (const char* data, size_t size)
{
    if (size < 4)
        return juce::Result::fail ("It ends before its count of values.");

    const auto count = juce::ByteOrder::littleEndianInt (data);
    // Each pair needs two NULs. A count of 3 needs 6, so data with 5 fails and is reported as
    // holding 2 values. The count is widened before doubling because twice a large 32-bit number
    // would overflow.
    const auto texts = std::count (data + 4, data + size, '\0');

    if (count > 0 && static_cast<juce::int64> (count) * 2 > texts)
        return juce::Result::fail ("It counts " + juce::String (count) + " values but holds " + juce::String (texts / 2) + ".");

    return juce::Result::ok();
}

// The compressed form: the binary form, compressed with gzip, at most as large unpacked
// as the largest file that is read.
juce::Result checkCompressedForm (const char* data, size_t size)
{
    juce::MemoryInputStream compressed (data, size, false);
    juce::GZIPDecompressorInputStream unpacking (compressed);
    juce::MemoryBlock unpacked;
    // The cap limits memory while unpacking: however far a small file expands, at most 1,048,577
    // bytes are produced, and that last byte shows the limit was passed.
    unpacking.readIntoMemoryBlock (unpacked, (ssize_t) AppSettings::largestFileBytes + 1);

    if (unpacked.getSize() > AppSettings::largestFileBytes)
        return juce::Result::fail ("It unpacks to more than " + juce::File::descriptionOfSizeInBytes ((juce::int64) AppSettings::largestFileBytes) + ".");

    return checkBinaryForm (static_cast<const char*> (unpacked.getData()), unpacked.getSize());
}
} // namespace

std::unique_ptr<juce::PropertiesFile> AppSettings::readSettingsFile (const juce::File& file)
{
    const auto options = LyraxStorage::settingsOptions();

    // A missing file is no error: the object is empty but bound to the path, so the first save can
    // create it.
    if (! file.existsAsFile())
        return std::make_unique<juce::PropertiesFile> (file, options);

    juce::MemoryBlock data;
    auto checked = juce::Result::ok();

    if (juce::FileInputStream input (file); input.failedToOpen())
    {
        checked = juce::Result::fail ("It cannot be opened.");
    }
    else
    {
        // One byte past the limit tells a file that is too large.
        input.readIntoMemoryBlock (data, (ssize_t) largestFileBytes + 1);

        // The size is judged before the form, and each tag test checks for four bytes first so
        // that memcmp stays inside the data. Whatever has neither tag is checked as XML.
        if (data.getSize() > largestFileBytes)
            checked = juce::Result::fail ("It is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) largestFileBytes) + ".");
        else if (data.getSize() >= 4 && std::memcmp (data.getData(), "PROP", 4) == 0)
            checked = checkBinaryForm (static_cast<const char*> (data.getData()) + 4, data.getSize() - 4);
        else if (data.getSize() >= 4 && std::memcmp (data.getData(), "CPRP", 4) == 0)
            checked = checkCompressedForm (static_cast<const char*> (data.getData()) + 4, data.getSize() - 4);
        else
            checked = lyrax::BoundedXml::check (data.getData(), data.getSize(), largestFileBytes);
    }

    if (checked.wasOk())
        return std::make_unique<juce::PropertiesFile> (file, options);

    juce::Logger::writeToLog ("The settings file " + file.getFullPathName() + " is damaged and was not read: "
                              + checked.getErrorMessage() + " The default settings are used, and the file is left as it is.");
    // With no file behind it, JUCE's save returns false, so StoreAndSave takes back each change
    // until a later load succeeds.
    return std::make_unique<juce::PropertiesFile> (juce::File(), options);
}

void AppSettings::fileChanged (const juce::File& file, lyrax::FileSystemWatcher::FileSystemEvent)
{
    // The watcher covers the whole folder, so events for its other files arrive here too.
    if (file != settingsFile)
        return;

    loadSettings();
    listeners.call ([] (Listener& l) { l.appSettingsChanged(); });
}

juce::File AppSettings::GetCaptureFolder() const
{
    const auto path = properties->getValue (Keys::captureFolder);
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        return juce::File (path);

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile (Defaults::captureFolderName);
}

void AppSettings::SetCaptureFolder (const juce::String& path)
{
    StoreAndSave (Keys::captureFolder, path);
}

void AppSettings::SetDefaultAlgoName (const juce::String& name)
{
    StoreAndSave (Keys::algoName, name);
}

juce::String AppSettings::GetMidiNoteColor() const
{
    return properties->getValue (Keys::midiNoteColor, Defaults::color);
}

juce::String AppSettings::GetClipColor() const
{
    return properties->getValue (Keys::waveformColor, Defaults::color);
}

const AppColorTheme& AppSettings::GetDrumTheme() const
{
    // The local string must outlive the call, since toRawUTF8 points into it.
    const auto id = properties->getValue (Keys::drumTheme, Defaults::drumTheme);
    return LyraxDrumThemes::FindById (id.toRawUTF8());
}

juce::String AppSettings::GetSnappingSettings() const
{
    return properties->getValue (Keys::snapSettings, Defaults::snapSettings);
}

bool AppSettings::StoreAndSave (juce::StringRef key, const juce::var& value)
{
    // The lock spans the whole sequence so that nobody else who takes it sees a value that may yet
    // be undone.
    const juce::ScopedLock lock (properties->getLock());
    const auto previous = readStored (key);
    const bool hadUnsavedChanges = properties->needsToBeSaved();

    properties->setValue (key, value);
    if (properties->saveIfNeeded())
        return true;

    restoreStored (key, previous);
    // Putting the old value back marks the file as unsaved again; without this reset the
    // destructor would write the file for a change that was undone.
    properties->setNeedsToBeSaved (hadUnsavedChanges);
    juce::Logger::writeToLog ("Cannot save application settings to " + settingsFile.getFullPathName() + ".");
    return false;
}

juce::Result AppSettings::SetSelectedDrumMapping (const juce::String& id, const juce::String& name)
{
    const juce::ScopedLock lock (properties->getLock());
    const auto previousId = readStored (Keys::drumMidiMappingId);
    const auto previousName = readStored (Keys::drumMidiMappingName);
    const bool hadUnsavedChanges = properties->needsToBeSaved();

    properties->setValue (Keys::drumMidiMappingId, id);
    properties->setValue (Keys::drumMidiMappingName, name);
    // Both keys are set before the one save, so id and name reach the file together, and a failure
    // puts back both.
    if (properties->save())
        return juce::Result::ok();

    restoreStored (Keys::drumMidiMappingId, previousId);
    restoreStored (Keys::drumMidiMappingName, previousName);
    properties->setNeedsToBeSaved (hadUnsavedChanges);
    return juce::Result::fail ("Cannot save the selected drum mapping to application settings.");
}

AppSettings::StoredValue AppSettings::readStored (juce::StringRef key) const
{
    const auto& all = properties->getAllProperties();
    // The flag tells a missing key from one stored as empty text.
    return { all.containsKey (key), all.getValue (key, {}) };
}

void AppSettings::restoreStored (juce::StringRef key, const StoredValue& value)
{
    // A key that was absent is removed, not set to empty text, so that its default applies again:
    // after a failed first change of DrumTheme, GetDrumTheme looks up "violet-hot-pink" as before.
    if (value.present)
        properties->setValue (key, value.text);
    else
        properties->removeValue (key);
}
