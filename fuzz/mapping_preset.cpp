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

    // The bytes as a file's bytes are read: into a block of their own, aligned.
    const auto way = data[0] % 5;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    const auto text = juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));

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
        folder.getChildFile ("Fuzzed.json").replaceWithData (bytes.getData(), bytes.getSize());
        store.GetMappingSnapshot ("user.fuzzed", nullptr);
    }

    // Every input starts from an empty folder.
    folder.deleteRecursively();
    store.Reload();
    return 0;
}
