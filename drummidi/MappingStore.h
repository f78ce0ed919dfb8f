#pragma once

#include "drummidi/Mapping.h"
#include "drummidi/MappingFileSystem.h"
#include "drummidi/SelectionSettings.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DrumMidi
{
/** The user's drum mapping presets: one JSON file per preset in a folder that every
    plug-in instance in every process of the user shares.

    One store exists per process (Default()), shared by all plug-in instances. It
    reloads the folder before lookups, hands out copies of mappings and applies every
    change as a transaction: under a named inter-process lock it reads the folder afresh,
    lets the caller change a copy of the presets, checks the result, writes each changed
    preset to a hidden staging file, puts all staged files in place and undoes what it
    did when any step fails. After a change it sends a change message (asynchronously),
    but only when the presets really differ from those last published.

    The lock is an fcntl lock, which neither excludes threads of one process nor
    survives the closing of another descriptor of the same lock file in the process:
    so at most one store may exist per folder and process. Everything runs on the
    message thread.
*/
class MappingStore : public juce::ChangeBroadcaster
{
public:
    /** The user presets, as read from the folder or changed by a transaction. */
    struct State
    {
        /** The presets in the order their files were read (or added); never a built-in. */
        std::vector<Mapping> mappings;

        /** The file each preset lives in, by preset id. */
        std::map<std::string, juce::File> files;
    };

    /** A file that a save would overwrite, with its whole contents when the user was
        shown it. Passed back to confirm the overwrite; a transaction accepts it only
        while the file still holds exactly this text. */
    struct SaveConflict
    {
        juce::File file;
        juce::String text;
    };

    /** What an import does with a preset whose id is already in use. */
    enum class ImportConflict
    {
        rejectDuplicateIds = 0, ///< the import fails
        replaceExisting = 1,    ///< the existing preset is replaced, its revision raised by one
        importAsCopies = 2      ///< imported under a new id and a free copy name
    };

    /** A store of the presets in `folder`. Reads the folder once. At most one store per
        folder may exist in a process. `fileSystem` (may be null for the real one)
        carries out the writes of transactions. */
    explicit MappingStore (juce::File folder, std::unique_ptr<MappingFileSystem> fileSystem = nullptr);
    ~MappingStore() override;

    /** The store of the process, on the folder "DrumMidiMappings" of the product data
        root; created on first use, deleted at JUCE's shutdown. */
    static MappingStore& Default();

    /** The name of the inter-process lock of a preset folder; it depends only on the
        folder's full path. */
    static juce::String lockNameFor (const juce::File& folder);

    //==============================================================================
    /** Reads the folder into the published state, waiting at most 100 ms for the lock.
        The result carries the new status: a failure whenever it is not empty. When the
        folder is busy or unreadable the presets last loaded stay. */
    juce::Result Reload();

    /** Reloads, then returns a copy of the mapping with the given id (General MIDI for
        an empty id), or of General MIDI when there is none. Problems are appended to
        `warnings` (may be null) and logged once per new problem. The id is a copy: the
        reload replaces the state that an id taken from getState() lives in. */
    Mapping GetMappingSnapshot (std::string id, juce::StringArray* warnings);

    /** The file that saving `mapping` in `presets` would overwrite, if any: another file
        at its target path, or the file of another preset with its name (ignoring case).
        `saveAsNew` says whether it is saved as a new preset. */
    std::optional<SaveConflict> findSaveConflict (const State& presets, const Mapping& mapping, bool saveAsNew) const;

    /** Runs one change of the presets under the folder's lock (waiting at most 3000 ms):
        reads the folder afresh, lets `change` edit that state, checks and writes it, and
        publishes it. `confirmed` (may be null) is the one existing file the user agreed
        to overwrite. On failure the folder is left as it was and nothing is published. */
    juce::Result transact (std::function<juce::Result (State&)> change, const SaveConflict* confirmed);

    /** Stores the mapping being edited, in place of its source preset or as a new one.

        @param mapping    the mapping to store; its id, builtIn flag and revision are
                          those of its source as the caller loaded it
        @param savedId    receives the id it was stored under; read it only on success
        @param basis      the source preset as the caller loaded it, or null to skip
                          checking that its content is unchanged
        @param confirmed  the conflict the user agreed to overwrite, or null
        @param saveAsNew  store it as a new preset even when it comes from a user preset
    */
    juce::Result SaveUserPreset (Mapping mapping, std::string& savedId, const Mapping* basis,
                                 const SaveConflict* confirmed, bool saveAsNew);

    /** Adds the presets of a preset file's text, all or nothing. On success `importedIds`
        is replaced by the stored ids in file order; it is untouched on failure. */
    juce::Result ImportUserPresets (const juce::String& json, ImportConflict policy,
                                    std::vector<std::string>& importedIds);

    //==============================================================================
    /** The presets as last loaded or saved, with their files. */
    const State& getState() const noexcept { return state; }

    /** The text of the last load or transaction problem; empty when there was none. */
    const juce::String& getStatus() const noexcept { return status; }

    const juce::File& getFolder() const noexcept { return folder; }

    //==============================================================================
    /** The preset object of a preset file for a mapping. */
    static juce::var encodePreset (const Mapping& mapping);

    /** Fills `mapping` (default-constructed by the caller) from a preset object; on
        failure it may hold part of the values and is to be discarded. */
    static juce::Result decodePreset (const juce::var& preset, Mapping& mapping);

    /** The rules of one record: a name, a positive revision, notes in 0..127. */
    static juce::Result Validate (const Mapping& mapping);

    /** The rules of a set of user presets: each valid, with a unique "user." id. */
    static juce::Result validateState (const State& presets);

    /** The mapping with exactly this id, built-ins first, then the given presets;
        null when there is none. */
    static const Mapping* find (const State& presets, const std::string& id);

    /** Reads the folder into `presets`; each ignored file adds one line to `warnings`. */
    juce::Result read (State& presets, juce::StringArray& warnings) const;

    /** The file a mapping is saved in: its own while its id and name stay the same,
        otherwise one named after it. */
    juce::File fileForSave (const State& presets, const Mapping& mapping) const;

private:
    void publish (State newState);
    juce::Result write (State& working, const State& before, const SaveConflict* confirmed);

    juce::File folder;
    juce::InterProcessLock lock;
    State state;
    juce::String status;
    juce::String fingerprint;
    juce::String lastLoggedStatus;
    std::unique_ptr<MappingFileSystem> fileSystem;

    JUCE_DECLARE_NON_COPYABLE (MappingStore)
};

/** A copy of the selected mapping, General MIDI when it cannot be found. Reloads the
    store; when the stored name of the selected preset is stale, stores its current name.
    Texts are only appended to `warnings` (may be null). Message thread only. */
Mapping GetSelectedMappingSnapshot (MappingStore& store, const SelectionSettings& selection,
                                    juce::StringArray* warnings);
} // namespace DrumMidi
