// Drum-mapping preset files and imports: the first byte chooses the way in, the rest is
// the JSON text. 0: the preset decoder on the parsed text; 1, 2, 3: an import with each
// conflict policy; 4: a preset file in the store's folder, read by a reload.

#include "drummidi/BoundedJson.h"
#include "drummidi/MappingStore.h"
#include "fuzz/FuzzSupport.h"

using namespace DrumMidi;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();

    if (size == 0)
        return 0;

    static const auto folder = lyrax::fuzz::scratchFile ("DrumMidiMappings");
    static MappingStore store (folder);

    const auto way = data[0] % 5;
    const auto text = juce::String::createStringFromData (data + 1, static_cast<int> (size - 1));

    if (way == 0)
    {
        juce::var root;
        if (BoundedJson::parse (text, root).wasOk())
        {
            Mapping mapping;
            if (MappingStore::decodePreset (root.getProperty ("preset", {}), mapping).wasOk())
                MappingStore::Validate (mapping);
        }
    }
    else if (way <= 3)
    {
        std::vector<std::string> ids;
        store.ImportUserPresets (text, static_cast<MappingStore::ImportConflict> (way - 1), ids);
    }
    else
    {
        folder.createDirectory();
        folder.getChildFile ("Fuzzed.json").replaceWithData (data + 1, size - 1);
        store.GetMappingSnapshot ("user.fuzzed", nullptr);
    }

    // Every input starts from an empty folder.
    folder.deleteRecursively();
    store.Reload();
    return 0;
}
