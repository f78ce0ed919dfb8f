// The preset file format of the mapping store: encoding and decoding one preset,
// validating records and sets of presets, reading the folder and naming preset files.

#include "drummidi/BoundedJson.h"
#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "drummidi/Utf8Text.h"

#include <algorithm>
#include <limits>
#include <set>

namespace DrumMidi
{
namespace
{
    const juce::String userIdPrefix ("user.");

    // A preset name becomes at most this many characters of its file name...
    constexpr int maxFileNameCharacters = 128;
    // ...and the whole file name stays within the file system's limit of 255 bytes.
    constexpr int maxFileNameBytes = 255;
    // The reader lists only files matching "*.json", so a preset saved with another extension
    // would not be loaded again.
    const juce::String presetFileExtension (".json");

    // Refuses 36.0, "36" and true, which a plain cast of the var would quietly turn into numbers.
    bool isInteger (const juce::var& value)
    {
        return value.isInt() || value.isInt64();
    }

    bool isIntegerInRange (const juce::var& value, juce::int64 lowest, juce::int64 highest)
    {
        if (! isInteger (value))
            return false;

        // The range is tested on 64 bits, before any narrowing: 4294967332 cut to 32 bits would
        // pass as note 36.
        const auto number = static_cast<juce::int64> (value);
        return number >= lowest && number <= highest;
    }

    // Drops whole code points from the end until the UTF-8 form fits in maxBytes.
    juce::String cutToBytes (juce::String text, size_t maxBytes)
    {
        while (text.getNumBytesAsUTF8() > maxBytes)
            text = text.dropLastCharacters (1);

        return text;
    }

    // getChildFile takes a name beginning with '~' for a home folder; a leading "./" keeps
    // every name inside the folder.
    juce::File childOf (const juce::File& folder, const juce::String& fileName)
    {
        return folder.getChildFile ("./" + fileName);
    }
    // Reads one preset file and appends its preset to `fresh` when it is valid there;
    // `readIds` holds the ids read so far. A file of the older all-in-one layout is
    // skipped: ok, and nothing appended.
    juce::Result readPresetFile (const juce::File& file, MappingStore::State& fresh, std::set<std::string>& readIds)
    {
        juce::String text;
        if (auto result = BoundedJson::readFile (file, text); result.failed())
            return result;

        juce::var root;
        if (auto result = BoundedJson::parse (text, root); result.failed())
            return result;

        // A root that is not an object, or has no version, gives a void value here, which
        // isInteger refuses.
        const auto schemaVersion = root.getProperty ("schemaVersion", {});
        if (! isInteger (schemaVersion) || static_cast<juce::int64> (schemaVersion) != 1)
            return juce::Result::fail ("Unsupported mapping schema.");

        // All three signs of the older layout must be present. A file that merely lacks its preset
        // goes on to decodePreset and is reported instead of being skipped silently.
        if (! root.hasProperty ("preset") && root.getProperty ("userPresets", {}).isArray()
            && root.getProperty ("activeByProduct", {}).getDynamicObject() != nullptr)
            return juce::Result::ok();

        Mapping mapping;
        if (auto result = MappingStore::decodePreset (root.getProperty ("preset", {}), mapping); result.failed())
            return result;

        // As validating the presets read so far with this one appended: an id that is not a
        // user id, or one taken by an earlier file, is refused.
        MappingStore::State alone;
        // A state of one preset is enough for the record rules and for a clash with a built-in id;
        // clashes with earlier files are left to `readIds`.
        alone.mappings.push_back (mapping);
        if (auto result = MappingStore::validateState (alone); result.failed())
            return result;

        // The id is claimed only after every other check, so an invalid file does not block a
        // later valid one. If a.json and b.json both hold user.x, a.json is kept and b.json is
        // ignored with a warning.
        if (! readIds.insert (mapping.id).second)
            return juce::Result::fail ("Duplicate mapping ID: " + toJuceString (mapping.id));

        // The file is recorded first, because the move on the next line leaves `mapping.id`
        // unusable as a key.
        fresh.files[mapping.id] = file;
        fresh.mappings.push_back (std::move (mapping));
        return juce::Result::ok();
    }
} // namespace

//==============================================================================
juce::var MappingStore::encodePreset (const Mapping& mapping)
{
    // This encoding also decides what counts as a change: publish and write compare its JSON text.
    // A new Mapping field that is not written here would neither notify listeners nor be saved.
    auto* preset = new juce::DynamicObject();
    preset->setProperty ("id", toJuceString (mapping.id));
    preset->setProperty ("name", toJuceString (mapping.name));
    preset->setProperty ("revision", mapping.revision);

    // Empty optional texts are left out; decodePreset reads a missing one back as empty, so
    // nothing is lost.
    if (! mapping.sourcePresetId.empty())
        preset->setProperty ("sourcePresetId", toJuceString (mapping.sourcePresetId));

    if (! mapping.description.empty())
        preset->setProperty ("description", toJuceString (mapping.description));

    auto* notes = new juce::DynamicObject();
    for (int drumClass = 0; drumClass < kNumDrumClasses; ++drumClass)
        notes->setProperty (kClassKeys[(size_t) drumClass], mapping.notes[(size_t) drumClass]);

    preset->setProperty ("notes", juce::var (notes));
    return juce::var (preset);
}

juce::Result MappingStore::decodePreset (const juce::var& preset, Mapping& mapping)
{
    auto* object = preset.getDynamicObject();
    if (object == nullptr || ! object->getProperty ("id").isString() || ! object->getProperty ("name").isString())
        return juce::Result::fail ("Invalid mapping identity.");

    mapping.id = object->getProperty ("id").toString().toStdString();
    // The name is trimmed but the id is not, since ids are compared exactly. A name of blanks
    // becomes empty and fails in Validate.
    mapping.name = object->getProperty ("name").toString().trim().toStdString();

    const auto revision = object->getProperty ("revision");
    // The upper bound makes the cast to int below lossless.
    if (! isIntegerInRange (revision, 1, std::numeric_limits<int>::max()))
        return juce::Result::fail ("Invalid mapping revision.");

    mapping.revision = static_cast<int> (revision);

    // The types are checked before toString, which would turn a number into text. A missing key is
    // accepted.
    for (const auto* key : { "sourcePresetId", "description" })
        if (object->hasProperty (key) && ! object->getProperty (key).isString())
            return juce::Result::fail ("Invalid mapping metadata.");

    mapping.sourcePresetId = object->getProperty ("sourcePresetId").toString().toStdString();
    mapping.description = object->getProperty ("description").toString().toStdString();

    auto* notes = object->getProperty ("notes").getDynamicObject();
    // The exact count, together with the lookup of each key below, rules out unknown keys: a
    // misspelt class passes the count but fails the loop, because the right key is missing.
    if (notes == nullptr || notes->getProperties().size() != kNumDrumClasses)
        return juce::Result::fail ("A mapping must contain exactly nine drum classes.");

    for (int drumClass = 0; drumClass < kNumDrumClasses; ++drumClass)
    {
        const auto* key = kClassKeys[(size_t) drumClass];
        const auto note = notes->getProperty (key);

        if (! notes->hasProperty (key) || ! isIntegerInRange (note, 0, 127))
            return juce::Result::fail (juce::String ("Invalid MIDI note for ") + key);

        mapping.notes[(size_t) drumClass] = static_cast<int> (note);
    }

    // Revision and notes have been checked above, so what this adds here is the rule that the name
    // is not empty.
    return Validate (mapping);
}

// Transactions run these rules through validateState on presets that a caller changed in memory,
// so the ranges are tested here too and not only while decoding.
juce::Result MappingStore::Validate (const Mapping& mapping)
{
    if (toJuceString (mapping.name).trim().isEmpty())
        return juce::Result::fail ("A mapping name is required.");

    if (mapping.revision <= 0)
        return juce::Result::fail ("Mapping revision must be positive.");

    for (auto note : mapping.notes)
        if (note < 0 || note > 127)
            return juce::Result::fail ("MIDI notes must be integers from 0 to 127.");

    return juce::Result::ok();
}

juce::Result MappingStore::validateState (const State& presets)
{
    // Starting with the built-in ids lets one set catch both a clash with a built-in and a
    // duplicate among the presets.
    std::set<std::string> ids;
    for (const auto& builtIn : BuiltInMappings())
        ids.insert (builtIn.id);

    for (const auto& mapping : presets.mappings)
    {
        if (auto result = Validate (mapping); result.failed())
            return result;

        const auto id = toJuceString (mapping.id);
        // "user." alone is refused and "user.a" is accepted; the prefix is case sensitive. A copy
        // made from a built-in must have its builtIn flag cleared before it gets here.
        if (! id.startsWith (userIdPrefix) || id.length() <= userIdPrefix.length() || mapping.builtIn)
            return juce::Result::fail ("User mappings must have a nonempty user. ID and cannot replace built-ins.");

        if (! ids.insert (mapping.id).second)
            return juce::Result::fail ("Duplicate mapping ID: " + id);
    }

    return juce::Result::ok();
}

// A pointer to a user preset points into `presets.mappings` and is good only until that vector
// changes. Reload replaces the published state, so GetMappingSnapshot copies the mapping at once.
const Mapping* MappingStore::find (const State& presets, const std::string& id)
{
    for (const auto& builtIn : BuiltInMappings())
        if (builtIn.id == id)
            return &builtIn;

    for (const auto& mapping : presets.mappings)
        if (mapping.id == id)
            return &mapping;

    return nullptr;
}

//==============================================================================
juce::Result MappingStore::read (State& fresh, juce::StringArray& warnings) const
{
    fresh = {};

    // A missing folder counts as an empty set of presets, not as an error; transact creates the
    // folder before it takes the lock.
    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        return juce::Result::ok();

    // Failing here, unlike returning an empty set, makes Reload keep the presets it already has.
    if (! folder.isDirectory())
        return juce::Result::fail ("Mapping folder is not a directory: " + folder.getFullPathName());

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.json");
    // The directory listing has no dependable order. Sorting fixes which of two files with the
    // same id wins, and keeps the fingerprint in publish from changing while the folder stays the
    // same.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    std::set<std::string> readIds;
    for (const auto& file : files)
        if (auto result = readPresetFile (file, fresh, readIds); result.failed())
            warnings.add ("Ignored " + file.getFileName() + ": " + result.getErrorMessage());

    return juce::Result::ok();
}

juce::File MappingStore::fileForSave (const State& presets, const Mapping& mapping) const
{
    // write passes the state from before the change, so the old name is compared with the new one.
    // Editing only the notes keeps the file, whatever it is called; renaming Rock to Jazz leads to
    // Jazz.json.
    if (const auto* existing = find (presets, mapping.id); existing != nullptr && ! existing->builtIn
                                                           && existing->name == mapping.name)
        if (const auto file = presets.files.find (mapping.id); file != presets.files.end())
            return file->second;

    // Characters that are not allowed in file names are removed, so "A/B" and "AB" both lead to
    // AB.json. write refuses two such targets in one transaction.
    auto name = juce::File::createLegalFileName (toJuceString (mapping.name)).substring (0, maxFileNameCharacters);
    // The extension takes 5 of the 255 bytes, leaving 250. A name of 128 three-byte characters
    // needs 384 bytes and is cut to 83 characters, or 249 bytes.
    name = cutToBytes (name, (size_t) (maxFileNameBytes - presetFileExtension.length()));

    if (name.isEmpty())
        name = "Drum mapping";

    // Whether a file already exists at this path is not checked here; findSaveConflict and write
    // do that.
    return childOf (folder, name + presetFileExtension);
}
} // namespace DrumMidi
