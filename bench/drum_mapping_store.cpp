// Figures of the drum mapping store: reloading preset folders of several sizes, one
// save, and importing the largest file an import accepts (1 MiB) with every preset
// named alike, which makes the copy-name search do the most work.

#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
// Returns the mean over the repeats, with no warm-up run before the clock starts; `repeats` must
// be at least 1.
double millisecondsOf (const std::function<void()>& work, int repeats = 1)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < repeats; ++i)
        work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / repeats;
}

// JSON::toString quotes and escapes the name. The index makes the id unique within a file or
// folder, even where names are alike.
juce::String presetObject (int index, const juce::String& name)
{
    return "{\"id\": \"user." + juce::String (index) + "\", \"name\": " + juce::JSON::toString (name)
           + ", \"revision\": 1, \"notes\": {\"kick\": 36, \"snare\": 38, \"closed_hi_hat\": 42, \"open_hi_hat\": 46, "
             "\"low_tom\": 43, \"mid_tom\": 47, \"high_tom\": 50, \"crash\": 49, \"ride\": 51}}";
}

// As many presets as fit in 1 MiB.
juce::String largestImport (bool sameName)
{
    juce::StringArray presets;
    // Sets aside 64 bytes for the text around the list, which takes 35. Each preset then adds its
    // own bytes and 2 for the separator, so the result stays within the limit.
    juce::int64 bytes = 64;
    for (int index = 0;; ++index)
    {
        const auto preset = presetObject (index, sameName ? juce::String ("Kit") : "Kit " + juce::String (index));
        bytes += (juce::int64) preset.getNumBytesAsUTF8() + 2;
        // The preset that would cross 1,048,576 bytes is left out.
        if (bytes > (1 << 20))
            break;
        presets.add (preset);
    }
    return "{\"schemaVersion\": 1, \"presets\": [" + presets.joinIntoString (", ") + "]}";
}
} // namespace

int main()
{
    const auto root = juce::File::createTempFile ("drum-mapping-bench");
    std::cout << "drum mapping store" << std::endl;

    for (int count : { 10, 100, 1000 })
    {
        const auto folder = root.getChildFile ("reload-" + juce::String (count));
        folder.createDirectory();
        for (int index = 0; index < count; ++index)
            folder.getChildFile ("Kit " + juce::String (index) + ".json")
                .replaceWithText ("{\"schemaVersion\": 1, \"preset\": " + presetObject (index, "Kit " + juce::String (index)) + "}");

        DrumMidi::MappingStore store (folder);
        const auto reload = millisecondsOf ([&] { store.Reload(); }, 10);

        // Runs once, and the time includes looking up and copying the preset. user.0 is in every
        // folder because the indices start at 0; changing a note makes the saved mapping differ
        // from the stored one.
        const auto save = millisecondsOf ([&] {
            auto edited = *DrumMidi::MappingStore::find (store.getState(), "user.0");
            ++edited.notes[0];
            std::string savedId;
            store.SaveUserPreset (edited, savedId, nullptr, nullptr, false);
        });

        std::cout << "  " << count << " presets: reload " << reload << " ms, save one " << save << " ms" << std::endl;
    }

    for (bool sameName : { false, true })
    {
        // A separate folder for each case keeps the presets of the first import from clashing with
        // those of the second.
        const auto folder = root.getChildFile (sameName ? "import-same" : "import-distinct");
        DrumMidi::MappingStore store (folder);
        // Built before the clock starts, so that making the text isn't timed.
        const auto json = largestImport (sameName);
        std::vector<std::string> ids;
        juce::Result result = juce::Result::ok();
        const auto import = millisecondsOf ([&] {
            result = store.ImportUserPresets (json, DrumMidi::MappingStore::ImportConflict::importAsCopies, ids);
        });

        // The result is printed with the time so that a refused import can't pass for a fast one.
        std::cout << "  import of 1 MiB, " << (sameName ? "all named alike" : "distinct names") << ": "
                  << ids.size() << " presets in " << import << " ms ("
                  << (result.wasOk() ? juce::String ("ok") : result.getErrorMessage()) << ")" << std::endl;
    }

    root.deleteRecursively();
    return 0;
}
