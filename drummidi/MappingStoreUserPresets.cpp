// Saving the mapping being edited as a user preset, and importing the presets of a
// preset file. Both are transactions of the store, so their checks see the folder as it
// is now, including changes made by other plug-in instances and processes.

#include "drummidi/BoundedJson.h"
#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "drummidi/Utf8Text.h"

#include <limits>
#include <map>
#include <set>

namespace DrumMidi
{
namespace
{
    constexpr int maxRevision = std::numeric_limits<int>::max();

    // Copy names are "<name> (n)" with n from 2 up to this, at most 128 characters long.
    constexpr int lastCopyNumber = 10000;
    constexpr int maxCopyNameLength = 128;

    std::string newUserId()
    {
        return "user." + juce::Uuid().toString().toStdString();
    }

    juce::String presetJsonLine (const Mapping& mapping)
    {
        return juce::JSON::toString (MappingStore::encodePreset (mapping), true);
    }

    Mapping* findUserMapping (MappingStore::State& state, const std::string& id)
    {
        for (auto& mapping : state.mappings)
            if (mapping.id == id)
                return &mapping;

        return nullptr;
    }

    const Mapping* findUserMappingWithFile (const MappingStore::State& state, const juce::File& file)
    {
        for (const auto& mapping : state.mappings)
            if (const auto own = state.files.find (mapping.id); own != state.files.end() && own->second == file)
                return &mapping;

        return nullptr;
    }

    juce::Result revisionLimitReached()
    {
        return juce::Result::fail ("Mapping revision limit reached.");
    }

    // Gives imported copies free names. A name is taken when the file it would be saved to
    // exists, when a built-in has it, or when a preset of the state has it or would be saved
    // to the same file (names compared ignoring case as JUCE's equalsIgnoreCase does,
    // through towupper). During one import names only ever become taken, so each imported
    // name remembers the copy number it reached, and a file full of presets of one name
    // costs no more than one of distinct names.
    class CopyNamer
    {
    public:
        CopyNamer (const MappingStore& storeToAsk, const MappingStore::State& stateToName)
            : store (storeToAsk),
              state (stateToName)
        {
            for (const auto& builtIn : BuiltInMappings())
                names.insert (nameKey (builtIn.name));

            for (const auto& mapping : state.mappings)
                take (mapping);
        }

        // Leaves the preset's name if it is free, else gives it the first free copy name.
        juce::Result name (Mapping& preset)
        {
            if (! isTaken (preset))
                return juce::Result::ok();

            const auto importedName = toJuceString (preset.name);
            auto& copyNumber = nextCopyNumber.emplace (importedName, 2).first->second;

            for (;; ++copyNumber)
            {
                if (copyNumber > lastCopyNumber)
                    return juce::Result::fail ("Cannot find an available copy name. Rename the mapping before importing.");

                const auto suffix = " (" + juce::String (copyNumber) + ")";
                preset.name = (importedName.substring (0, maxCopyNameLength - suffix.length()) + suffix).toStdString();

                if (! isTaken (preset))
                    return juce::Result::ok();
            }
        }

        // Marks the name and file of a preset added to the state as taken.
        void take (const Mapping& mapping)
        {
            names.insert (nameKey (mapping.name));
            files.insert (store.fileForSave (state, mapping));
        }

    private:
        static juce::String nameKey (const std::string& name) { return toJuceString (name).toUpperCase(); }

        bool isTaken (const Mapping& preset) const
        {
            const auto file = store.fileForSave (state, preset);
            return file.exists() || names.count (nameKey (preset.name)) > 0 || files.count (file) > 0;
        }

        const MappingStore& store;
        const MappingStore::State& state;
        std::set<juce::String> names;
        std::set<juce::File> files;
        std::map<juce::String, int> nextCopyNumber;
    };
} // namespace

//==============================================================================
juce::Result MappingStore::SaveUserPreset (Mapping mapping, std::string& savedId, const Mapping* basis,
                                           const SaveConflict* confirmed, bool saveAsNew)
{
    return transact ([&] (State& fresh) -> juce::Result {
        auto saved = mapping;
        saved.name = toJuceString (saved.name).trim().toStdString();

        const auto* source = find (fresh, saved.id);
        if (source == nullptr || source->builtIn != saved.builtIn)
            return juce::Result::fail ("The source preset is unavailable. Revert before saving.");

        if (! source->builtIn
            && (source->revision != saved.revision
                || (basis != nullptr && presetJsonLine (*source) != presetJsonLine (*basis))))
            return juce::Result::fail ("This preset changed elsewhere. Revert to load it before saving.");

        // The preset whose file the save takes over, once the user confirmed it.
        const Mapping* replaced = nullptr;

        if (const auto conflict = findSaveConflict (fresh, saved, saveAsNew))
        {
            if (confirmed == nullptr)
                return juce::Result::fail ("A mapping already exists: " + conflict->file.getFileName()
                                           + ". Confirm overwrite before saving.");

            if (confirmed->file != conflict->file || confirmed->text != conflict->text)
                return juce::Result::fail ("The destination mapping changed. Save again to confirm the current file.");

            replaced = findUserMappingWithFile (fresh, conflict->file);
        }
        else if (confirmed != nullptr)
        {
            return juce::Result::fail ("The destination mapping changed. Save again before overwriting.");
        }

        if (saved.builtIn || (saveAsNew && (replaced == nullptr || replaced->id != saved.id)))
            saved.sourcePresetId = saved.id;

        Mapping* destination = nullptr;
        if (replaced != nullptr)
        {
            saved.id = replaced->id;
            saved.revision = replaced->revision;
            destination = findUserMapping (fresh, replaced->id);
        }
        else if (! saved.builtIn && ! saveAsNew)
        {
            destination = findUserMapping (fresh, saved.id);
        }

        if (destination != nullptr)
        {
            if (saved.revision == maxRevision)
                return revisionLimitReached();

            saved.builtIn = false;
            ++saved.revision;
            *destination = saved;
        }
        else
        {
            saved.id = newUserId();
            saved.builtIn = false;
            saved.revision = 1;
            fresh.mappings.push_back (saved);
        }

        savedId = saved.id;
        return juce::Result::ok();
    },
                     confirmed);
}

//==============================================================================
juce::Result MappingStore::ImportUserPresets (const juce::String& json, ImportConflict policy,
                                              std::vector<std::string>& importedIds)
{
    juce::var root;
    if (auto result = BoundedJson::parse (json, root); result.failed())
        return result;

    const auto schemaVersion = root.getProperty ("schemaVersion", {});
    if (! (schemaVersion.isInt() || schemaVersion.isInt64()) || static_cast<juce::int64> (schemaVersion) != 1)
        return juce::Result::fail ("Unsupported mapping import schema.");

    juce::Array<juce::var> listed;
    if (root.getDynamicObject() != nullptr && root.hasProperty ("preset"))
        listed.add (root.getProperty ("preset", {}));
    else if (const auto* presets = root.getProperty ("presets", {}).getArray())
        listed = *presets;

    if (listed.isEmpty())
        return juce::Result::fail ("No mapping presets to import.");

    std::vector<Mapping> decoded;
    for (const auto& value : listed)
    {
        Mapping preset;
        if (auto result = decodePreset (value, preset); result.failed())
            return result;

        if (! toJuceString (preset.id).startsWith ("user."))
            return juce::Result::fail ("Imports cannot override built-in IDs.");

        decoded.push_back (std::move (preset));
    }

    std::vector<std::string> ids;

    const auto result = transact ([&] (State& fresh) -> juce::Result {
        ids.clear();
        CopyNamer copyNamer (*this, fresh);

        for (auto preset : decoded)
        {
            auto* existing = findUserMapping (fresh, preset.id);

            if (policy == ImportConflict::importAsCopies)
            {
                preset.id = newUserId();
                preset.revision = 1;

                if (auto named = copyNamer.name (preset); named.failed())
                    return named;

                fresh.mappings.push_back (preset);
                copyNamer.take (preset);
            }
            else if (existing != nullptr)
            {
                if (policy == ImportConflict::rejectDuplicateIds)
                    return juce::Result::fail ("Mapping ID already exists: " + toJuceString (preset.id));

                if (existing->revision == maxRevision)
                    return revisionLimitReached();

                preset.revision = existing->revision + 1;
                *existing = preset;
            }
            else
            {
                fresh.mappings.push_back (preset);
            }

            ids.push_back (preset.id);
        }

        return juce::Result::ok();
    },
                                  nullptr);

    if (result.wasOk())
        importedIds = std::move (ids);

    return result;
}
} // namespace DrumMidi
