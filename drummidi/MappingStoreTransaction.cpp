// The mapping store's transactions: a change of the presets is checked, written to
// staging files, committed in order and undone when any step fails, all under the
// folder's inter-process lock.
//
// Files are compared with juce::File equality, as the file system compares them (case
// sensitive on Linux), so a preset whose file differs from another's only in letter
// case never takes that file over unasked.

#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "drummidi/ScopedInterProcessLock.h"
#include "drummidi/Utf8Text.h"

#include <set>

namespace DrumMidi
{
namespace
{
    constexpr int transactionLockTimeoutMilliseconds = 3000;

    // A hidden sibling of `target` that cannot match the "*.json" pattern of the reader.
    juce::File stagingFile (const juce::File& target)
    {
        return target.getSiblingFile (".drum-midi-" + juce::Uuid().toString() + ".tmp");
    }

    // One file that a transaction writes or deletes, with what is needed to put it back.
    struct Change
    {
        juce::File target;
        std::unique_ptr<juce::TemporaryFile> staged; // empty for a deletion; deletes its file when destroyed
        juce::MemoryBlock targetBytes;               // the target's exact bytes before the transaction
        bool targetExisted = false;
        juce::File previousFile; // the preset's old file when its file name changes
        juce::MemoryBlock previousBytes;
        bool previousMoved = false;
    };

    juce::String presetJsonLine (const Mapping& mapping)
    {
        return juce::JSON::toString (MappingStore::encodePreset (mapping), true);
    }

    // The bytes of a preset file: UTF-8 without a byte-order mark, CRLF line breaks.
    juce::MemoryBlock presetFileBytes (const Mapping& mapping)
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("schemaVersion", 1);
        root->setProperty ("preset", MappingStore::encodePreset (mapping));

        juce::MemoryOutputStream output;
        output.writeText (juce::JSON::toString (juce::var (root), false), false, false, "\r\n");
        return output.getMemoryBlock();
    }

    // Writes `bytes` into `file` through a fresh staging file and an atomic replace.
    bool restoreFile (MappingFileSystem& fileSystem, const juce::File& file, const juce::MemoryBlock& bytes)
    {
        const juce::TemporaryFile staged (file, stagingFile (file));
        return fileSystem.writeFile (staged.getFile(), bytes) && fileSystem.replaceWithStaged (staged);
    }

    // Puts back what the changes up to and including `failed` did, last first.
    void undo (MappingFileSystem& fileSystem, std::vector<Change>& changes, size_t failed)
    {
        for (auto index = failed + 1; index-- > 0;)
        {
            auto& change = changes[index];

            if (change.previousMoved)
            {
                if (! fileSystem.renameFile (change.target, change.previousFile))
                {
                    juce::Logger::writeToLog ("Could not undo mapping rename: " + change.target.getFullPathName());
                    continue;
                }

                if (! restoreFile (fileSystem, change.previousFile, change.previousBytes))
                    juce::Logger::writeToLog ("Could not restore mapping file: " + change.previousFile.getFullPathName());
            }

            const bool restored = change.targetExisted ? restoreFile (fileSystem, change.target, change.targetBytes)
                                                       : fileSystem.deleteFile (change.target);
            if (! restored)
                juce::Logger::writeToLog ("Could not restore mapping file: " + change.target.getFullPathName());
        }
    }

    // Names compare as JUCE's equalsIgnoreCase compares them, character by character through
    // towupper: two names are equal ignoring case exactly when their keys are equal.
    juce::String nameKey (const std::string& name)
    {
        return toJuceString (name).trim().toUpperCase();
    }

    // Only presets that are new or renamed must have a name of their own, so two presets
    // that already share a name on disk can still be saved. `namesBefore` holds each
    // preset's trimmed lower-case name as it was read.
    juce::Result checkNamesAreUnique (const MappingStore::State& working, const std::map<std::string, juce::String>& namesBefore)
    {
        std::set<juce::String> builtInNames;
        for (const auto& builtIn : BuiltInMappings())
            builtInNames.insert (nameKey (builtIn.name));

        std::multimap<juce::String, const std::string*> idsByName;
        for (const auto& mapping : working.mappings)
            idsByName.emplace (nameKey (mapping.name), &mapping.id);

        for (const auto& mapping : working.mappings)
        {
            const auto name = toJuceString (mapping.name);

            if (const auto previous = namesBefore.find (mapping.id);
                previous != namesBefore.end() && previous->second == name.trim().toLowerCase())
                continue;

            const auto key = nameKey (mapping.name);
            bool taken = builtInNames.count (key) > 0;

            const auto [first, last] = idsByName.equal_range (key);
            for (auto other = first; other != last && ! taken; ++other)
                taken = *other->second != mapping.id;

            if (taken)
                return juce::Result::fail ("Mapping names must be unique: " + name);
        }

        return juce::Result::ok();
    }
} // namespace

//==============================================================================
std::optional<MappingStore::SaveConflict> MappingStore::findSaveConflict (const State& fresh, const Mapping& mapping,
                                                                          bool saveAsNew) const
{
    juce::File ownFile;
    if (! saveAsNew)
        if (const auto own = fresh.files.find (mapping.id); own != fresh.files.end())
            ownFile = own->second;

    const auto target = fileForSave (fresh, mapping);
    if (target.getFullPathName().isNotEmpty() && target.exists() && target != ownFile)
        return SaveConflict { target, target.loadFileAsString() };

    const auto name = toJuceString (mapping.name);

    if (! saveAsNew)
        if (const auto* existing = find (fresh, mapping.id); existing != nullptr && ! existing->builtIn
                                                             && toJuceString (existing->name).equalsIgnoreCase (name))
            return std::nullopt;

    for (const auto& other : fresh.mappings)
    {
        if ((saveAsNew || other.id != mapping.id) && toJuceString (other.name).equalsIgnoreCase (name))
        {
            const auto file = fresh.files.find (other.id);
            const auto otherFile = file != fresh.files.end() ? file->second : juce::File();
            return SaveConflict { otherFile, otherFile.loadFileAsString() };
        }
    }

    return std::nullopt;
}

juce::Result MappingStore::transact (std::function<juce::Result (State&)> change, const SaveConflict* confirmed)
{
    if (auto result = folder.createDirectory(); result.failed())
        return result;

    const ScopedInterProcessLock folderLock (lock, transactionLockTimeoutMilliseconds);
    if (! folderLock.isLocked())
        return juce::Result::fail ("Drum mapping folder is busy; no changes saved.");

    State working;
    juce::StringArray warnings;
    if (auto result = read (working, warnings); result.failed())
        return result;

    const auto before = working;
    std::map<std::string, juce::String> namesBefore;
    for (const auto& mapping : before.mappings)
        namesBefore[mapping.id] = toJuceString (mapping.name).trim().toLowerCase();

    if (auto result = change (working); result.failed())
        return result;

    if (auto result = checkNamesAreUnique (working, namesBefore); result.failed())
        return result;

    if (auto result = validateState (working); result.failed())
        return result;

    if (auto result = write (working, before, confirmed); result.failed())
        return result;

    status = warnings.joinIntoString ("\n");
    publish (std::move (working));
    return juce::Result::ok();
}

juce::Result MappingStore::write (State& working, const State& before, const SaveConflict* confirmed)
{
    std::map<std::string, const Mapping*> beforeById;
    for (const auto& old : before.mappings)
        beforeById.emplace (old.id, &old);

    std::vector<Change> changes;
    std::set<juce::File> targets;

    for (const auto& mapping : working.mappings)
    {
        if (const auto old = beforeById.find (mapping.id);
            old != beforeById.end() && presetJsonLine (*old->second) == presetJsonLine (mapping))
            continue;

        const auto target = fileForSave (before, mapping);
        juce::File ownFile;
        if (const auto own = before.files.find (mapping.id); own != before.files.end())
            ownFile = own->second;

        if (target.isDirectory())
            return juce::Result::fail ("A folder already exists at " + target.getFileName());

        if (target.exists() && target != ownFile)
        {
            const bool overwriteConfirmed = confirmed != nullptr && confirmed->file == target
                                            && confirmed->text == target.loadFileAsString();
            if (! overwriteConfirmed)
                return juce::Result::fail ("A mapping file already exists: " + target.getFileName()
                                           + ". Confirm overwrite before saving.");
        }

        if (! targets.insert (target).second)
            return juce::Result::fail ("Mapping filenames must be unique: " + target.getFileName());

        Change next;
        next.target = target;
        next.staged = std::make_unique<juce::TemporaryFile> (target, stagingFile (target));
        next.targetExisted = target.existsAsFile();

        // Without the exact old bytes a failed commit could not be undone.
        bool keptOldBytes = ! next.targetExisted || target.loadFileAsData (next.targetBytes);

        if (ownFile.existsAsFile() && ownFile != target)
        {
            next.previousFile = ownFile;
            keptOldBytes = keptOldBytes && ownFile.loadFileAsData (next.previousBytes);
        }

        if (! keptOldBytes || ! fileSystem->writeFile (next.staged->getFile(), presetFileBytes (mapping)))
            return juce::Result::fail ("Cannot write mapping file: " + target.getFileName());

        working.files[mapping.id] = target;
        changes.push_back (std::move (next));
    }

    std::set<std::string> workingIds;
    for (const auto& mapping : working.mappings)
        workingIds.insert (mapping.id);

    for (const auto& old : before.mappings)
    {
        if (workingIds.count (old.id) > 0)
            continue;

        Change removal;
        removal.target = before.files.at (old.id);
        // A file that vanished behind the store's back is not brought back as an empty one.
        removal.targetExisted = removal.target.existsAsFile();
        if (removal.targetExisted && ! removal.target.loadFileAsData (removal.targetBytes))
            return juce::Result::fail ("Cannot save mapping file: " + removal.target.getFileName());

        working.files.erase (old.id);
        changes.push_back (std::move (removal));
    }

    for (size_t index = 0; index < changes.size(); ++index)
    {
        auto& change = changes[index];
        bool committed = true;

        if (change.previousFile != juce::File())
        {
            change.previousMoved = fileSystem->renameFile (change.previousFile, change.target);
            committed = change.previousMoved;
        }

        if (committed)
            committed = change.staged != nullptr ? fileSystem->replaceWithStaged (*change.staged)
                                                 : fileSystem->deleteFile (change.target);

        if (! committed)
        {
            undo (*fileSystem, changes, index);
            return juce::Result::fail ("Cannot save mapping file: " + change.target.getFileName());
        }
    }

    return juce::Result::ok();
}
} // namespace DrumMidi
