/*
 * Supplies the tests with presets and preset files, reads folders and store states back in forms
 * that compare as a whole, and counts change messages. File helpers check their own writes with
 * EXPECT, so a failed write marks the running test but does not stop it. Files go to disk without
 * passing through a store, which lets a test alter a folder behind a store's back.
 */
#include "tests/drummidi/MappingTestSupport.h"

#include <gtest/gtest.h>

namespace DrumMidi::test
{
Mapping userMapping (const std::string& id, const std::string& name, int revision)
{
    Mapping mapping;
    mapping.id = id;
    mapping.name = name;
    mapping.revision = revision;
    return mapping;
}

juce::String handWrittenPresetFile (const std::string& id, const std::string& name, int revision,
                                    const juce::String& notesJson)
{
    // JSON::toString adds the quotes and escapes, so a name may itself contain quotes. notesJson
    // is pasted in as it is, so the caller must supply valid members or accept a broken file.
    return "{ \"schemaVersion\":1, \"preset\": {\"id\": " + juce::JSON::toString (juce::String (id))
           + ",\"name\": " + juce::JSON::toString (juce::String::fromUTF8 (name.c_str()))
           + ",\"revision\": " + juce::String (revision) + ",\n  \"notes\": {" + notesJson + "} } }\n";
}

juce::File writeTextFile (const juce::File& folder, const juce::String& fileName, const juce::String& text)
{
    EXPECT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile (fileName);
    // Writes the exact UTF-8 bytes, with no conversion of line endings.
    EXPECT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    return file;
}

std::map<juce::String, juce::MemoryBlock> folderContents (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;
    // Subfolders are skipped. Keying by file name makes two results comparable whatever order the
    // files are listed in.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        file.loadFileAsData (contents[file.getFileName()]);
    return contents;
}

std::vector<std::string> idsOf (const MappingStore::State& state)
{
    std::vector<std::string> ids;
    for (const auto& mapping : state.mappings)
        ids.push_back (mapping.id);
    return ids;
}

std::vector<std::string> namesOf (const MappingStore::State& state)
{
    std::vector<std::string> names;
    for (const auto& mapping : state.mappings)
        names.push_back (mapping.name);
    return names;
}

ChangeCounter::ChangeCounter (juce::ChangeBroadcaster& broadcasterToWatch)
    : broadcaster (broadcasterToWatch)
{
    // Only a reference is kept and the destructor uses it again, so the broadcaster must outlive
    // the counter; declaring the counter after it ensures that.
    broadcaster.addChangeListener (this);
}

ChangeCounter::~ChangeCounter()
{
    broadcaster.removeChangeListener (this);
}

juce::StringArray linesStartingWith (const juce::StringArray& lines, const juce::String& prefix)
{
    juce::StringArray matching;
    for (const auto& line : lines)
        if (line.startsWith (prefix))
            matching.add (line);
    return matching;
}
} // namespace DrumMidi::test
