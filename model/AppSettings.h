#pragma once

#include "base/OrderedListenerList.h"
#include "model/AppColorTheme.h"
#include "model/LyraxStorage.h"
#include "platform/FileSystemWatcher.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** Typed access to the one application settings file that every instance of the
    plug-in shares.

    Each per-document state owns one. It reads the file at construction, watches the
    file's folder and reads the file again about 100 ms after it changed on disk (this
    instance's own saves included), then tells its listeners. Every change is saved at
    once; a change whose save fails is taken back, so memory never holds values that
    the file lacks.

    Message thread only.
*/
class AppSettings : private lyrax::FileSystemWatcher::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The settings file was read again, or the settings dialog saved. */
        virtual void appSettingsChanged() {}
    };

    /** The keys of the settings file. Keys are case-sensitive. */
    struct Keys
    {
        static constexpr const char* captureFolder = "CaptureFolder";
        static constexpr const char* drumMidiMappingId = "DrumMidiMappingId";
        static constexpr const char* drumMidiMappingName = "DrumMidiMappingName";
        static constexpr const char* drumTheme = "DrumTheme";
        static constexpr const char* algoName = "AlgoName";
        static constexpr const char* midiNoteColor = "MidiNoteColor";
        static constexpr const char* waveformColor = "WaveformColor";
        static constexpr const char* snapSettings = "SnapSettings";
        static constexpr const char* mouseWheelAction = "MouseWheelAction";
        static constexpr const char* reverseMouseWheel = "ReverseMouseWheel";
        static constexpr const char* compactDrumRows = "CompactDrumRows";
        static constexpr const char* followDawSelection = "FollowDawSelection";
    };

    /** The values a missing key reads as. */
    struct Defaults
    {
        static constexpr const char* drumMidiMappingId = "builtin.general-midi";
        static constexpr const char* drumMidiMappingName = "General MIDI";
        static constexpr const char* drumTheme = "violet-hot-pink";
        static constexpr const char* color = "ff99a3b6"; // both note and waveform colour
        static constexpr const char* snapSettings = "5|1/16|0.25|0";
        static constexpr int mouseWheelAction = 1; // 0 zoom, 1 scroll
        static constexpr bool reverseMouseWheel = false;
        static constexpr bool compactDrumRows = true;
        static constexpr bool followDawSelection = false;
        static constexpr const char* captureFolderName = "LyraxDerod_Captures"; // in the Music folder
    };

    /** The per-file coalescing of the folder watcher, in milliseconds. */
    static constexpr int reloadDelayMilliseconds = 100;

    /** Reads `file` (the shared settings file unless another is given), creates its
        folder and starts watching it. */
    explicit AppSettings (juce::File file = LyraxStorage::settingsFile());
    ~AppSettings() override;

    /** Reads the file into a fresh properties object and drops the previous one. */
    void loadSettings();

    /** The largest settings file that is read, in bytes; the file holds a few hundred. */
    static constexpr size_t largestFileBytes = 1 << 20;

    /** A properties object over `file`. A file that is too large, whose XML fails the
        checks of lyrax::BoundedXml, or whose binary form counts more values than it holds
        (or unpacks beyond the size limit) is not read: the failure is logged and the
        object holds no keys and is not bound to the file, so that nothing overwrites it. */
    static std::unique_ptr<juce::PropertiesFile> readSettingsFile (const juce::File& file);

    /** The capture folder; the "LyraxDerod_Captures" folder of the user's Music folder
        when none is set or the stored text is not an absolute path. Not created. */
    juce::File GetCaptureFolder() const;
    void SetCaptureFolder (const juce::String& path);

    /** Stores the selected drum mapping and saves. On failure nothing changes and the
        result carries the text shown to the user. */
    juce::Result SetSelectedDrumMapping (const juce::String& id, const juce::String& name);

    /** Colours as eight hexadecimal digits, alpha first. */
    juce::String GetMidiNoteColor() const;
    juce::String GetClipColor() const;

    /** The stored colour theme, the default theme when the stored id names none. */
    const AppColorTheme& GetDrumTheme() const;

    /** The last snap choice: "number|label|quarter notes|flag". */
    juce::String GetSnappingSettings() const;

    void SetDefaultAlgoName (const juce::String& name);

    /** Sets `key` and saves when the value changed. When the save fails the key and the
        unsaved-changes state are put back as they were, the failure is logged and the
        result is false. The way for every writer of a single key. */
    bool StoreAndSave (juce::StringRef key, const juce::var& value);

    /** The settings file being read and written. */
    const juce::File& getFile() const noexcept { return settingsFile; }

    /** The current properties. Replaced at every reload: fetch it for each access and
        never keep the pointer. */
    std::unique_ptr<juce::PropertiesFile> properties;

    lyrax::OrderedListenerList<Listener> listeners;

    /** The folder of the last "Save MIDI"; empty until the first save. Kept in memory
        only, for as long as the document's state lives. Message thread. */
    juce::File lastMidiFolder;

private:
    struct StoredValue
    {
        bool present = false;
        juce::String text;
    };

    StoredValue readStored (juce::StringRef key) const;
    void restoreStored (juce::StringRef key, const StoredValue& value);

    void fileChanged (const juce::File& file, lyrax::FileSystemWatcher::FileSystemEvent event) override;

    const juce::File settingsFile;
    lyrax::FileSystemWatcher watcher;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};
