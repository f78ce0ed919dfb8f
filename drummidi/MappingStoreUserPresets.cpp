// Saving the mapping being edited as a user preset, and importing the presets of a
// preset file. Both are transactions of the store, so their checks see the folder as it
// is now, including changes made by other plug-in instances and processes.

#include "drummidi/BoundedJson.h"
#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "drummidi/Utf8Text.h"

#include <limits>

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
} // namespace

//==============================================================================
juce::Result MappingStore::SaveUserPreset (Mapping mapping, std::string& savedId, const Mapping* basis,
                                           const SaveConflict* confirmed, bool saveAsNew)
{
    return transact ([&] (State& fresh) -> juce::Result
    {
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

    const auto isNameTaken = [this] (const State& fresh, const Mapping& preset)
    {
        const auto file = fileForSave (fresh, preset);
        if (file.exists())
            return true;

        const auto name = toJuceString (preset.name);
        for (const auto& builtIn : BuiltInMappings())
            if (toJuceString (builtIn.name).equalsIgnoreCase (name))
                return true;

        for (const auto& other : fresh.mappings)
            if (toJuceString (other.name).equalsIgnoreCase (name) || fileForSave (fresh, other) == file)
                return true;

        return false;
    };

    const auto result = transact ([&] (State& fresh) -> juce::Result
    {
        ids.clear();

        for (auto preset : decoded)
        {
            auto* existing = findUserMapping (fresh, preset.id);

            if (policy == ImportConflict::importAsCopies)
            {
                preset.id = newUserId();
                preset.revision = 1;

                const auto importedName = toJuceString (preset.name);
                for (int copyNumber = 2; isNameTaken (fresh, preset); ++copyNumber)
                {
                    if (copyNumber > lastCopyNumber)
                        return juce::Result::fail ("Cannot find an available copy name. Rename the mapping before importing.");

                    const auto suffix = " (" + juce::String (copyNumber) + ")";
                    preset.name = (importedName.substring (0, maxCopyNameLength - suffix.length()) + suffix).toStdString();
                }

                fresh.mappings.push_back (preset);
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
