/*
 * Reads whole preset folders and checks what ends up in the state and what in the warnings. A test
 * writes files into the fixture's folder, readFolder runs a store over them, and the two results
 * are compared. A bad file costs a warning and nothing more: the read still succeeds and the good
 * files load. The read as a whole fails when the folder's path is taken by a file.
 */
#include "drummidi/MappingStore.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
class FolderRead : public test::PresetFolderTest
{
protected:
    juce::Result readFolder()
    {
        // Each read uses a new store and an empty warnings list, so a second read in the same test
        // reports nothing from the first.
        MappingStore store (folder);
        warnings.clear();
        return store.read (state, warnings);
    }

    MappingStore::State state;
    juce::StringArray warnings;
};

TEST_F (FolderRead, AMissingFolderHasNoPresetsAndAFileInItsPlaceFails)
{
    ASSERT_TRUE (readFolder().wasOk());
    EXPECT_TRUE (state.mappings.empty());
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_FALSE (folder.exists()) << "reading never creates the folder";

    // The path now exists but is no directory, which must not be taken for a missing folder.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    EXPECT_EQ (readFolder().getErrorMessage(), "Mapping folder is not a directory: " + folder.getFullPathName());
}

TEST_F (FolderRead, ReadsGoodFilesInNameOrderAndReportsEachBadOne)
{
    // The first files are written out of name order, so the order of creation cannot pass for
    // sorting. The spaces around this name must be gone after reading.
    test::writeTextFile (folder, "b kit.json", test::handWrittenPresetFile ("user.b", "  B kit  ", 2));
    test::writeTextFile (folder, "Z upper.json", test::handWrittenPresetFile ("user.z", "Upper"));
    test::writeTextFile (folder, "a kit.json", test::handWrittenPresetFile ("user.a", "A kit"));
    // Has the ID of a kit.json, which sorts before it: the first file read keeps the ID and the
    // later one is reported.
    test::writeTextFile (folder, "c same id.json", test::handWrittenPresetFile ("user.a", "Copy of A"));
    test::writeTextFile (folder, "d builtin.json", test::handWrittenPresetFile ("builtin.general-midi", "Mine"));
    // The prefix alone is not an ID; something must follow the dot.
    test::writeTextFile (folder, "e bare prefix.json", test::handWrittenPresetFile ("user.", "Mine"));
    test::writeTextFile (folder, "f broken.json", "{ \"schemaVersion\": 1, ");
    test::writeTextFile (folder, "g schema 2.json", "{ \"schemaVersion\": 2, \"preset\": {} }");
    // The version must be the integer 1. Neither 1.0 nor the text "1" will do.
    test::writeTextFile (folder, "h schema float.json", "{ \"schemaVersion\": 1.0, \"preset\": {} }");
    test::writeTextFile (folder, "i schema text.json", "{ \"schemaVersion\": \"1\", \"preset\": {} }");
    test::writeTextFile (folder, "j no preset.json", "{ \"schemaVersion\": 1 }");
    // A legacy file with schema 1 is passed over without a warning. The next one lacks the schema
    // and does get a warning.
    test::writeTextFile (folder, "k legacy.json",
                         R"({"schemaVersion": 1, "userPresets": [], "activeByProduct": {}})");
    test::writeTextFile (folder, "l legacy wrong schema.json", R"({"userPresets": [], "activeByProduct": {}})");
    // Blank once the spaces are trimmed, so it counts as having no name.
    test::writeTextFile (folder, "m blank name.json", test::handWrittenPresetFile ("user.m", "   "));
    // MIDI notes run from 0 to 127, so 128 for the ride is the first value past the end.
    test::writeTextFile (folder, "n bad note.json",
                         test::handWrittenPresetFile ("user.n", "Bad", 1,
                                                      R"("kick": 36, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, )"
                                                      R"("low_tom": 43, "mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 128)"));
    // Without the .json ending a file gives neither a mapping nor a warning.
    test::writeTextFile (folder, "not a preset.txt", "ignored without a word");

    ASSERT_TRUE (readFolder().wasOk());

    EXPECT_EQ (test::idsOf (state), (std::vector<std::string> { "user.z", "user.a", "user.b" }))
        << "upper case sorts before lower case";
    EXPECT_EQ (test::namesOf (state), (std::vector<std::string> { "Upper", "A kit", "B kit" }));
    // The ID must lead to the file it was loaded from, not to the later duplicate.
    EXPECT_EQ (state.files.at ("user.a"), folder.getChildFile ("a kit.json"));
    EXPECT_EQ (state.files.at ("user.b"), folder.getChildFile ("b kit.json"));
    EXPECT_EQ (state.mappings[2].revision, 2);

    const std::string notUser = "User mappings must have a nonempty user. ID and cannot replace built-ins.";
    // Warnings follow the name order of the files. Of the 15 .json files, 3 load and 1 is legacy
    // and silent, which leaves 11.
    EXPECT_EQ (warnings[0], "Ignored c same id.json: Duplicate mapping ID: user.a");
    EXPECT_EQ (warnings[1], juce::String ("Ignored d builtin.json: ") + notUser);
    EXPECT_EQ (warnings[2], juce::String ("Ignored e bare prefix.json: ") + notUser);
    EXPECT_TRUE (warnings[3].startsWith ("Ignored f broken.json: ")) << warnings[3];
    EXPECT_EQ (warnings[4], "Ignored g schema 2.json: Unsupported mapping schema.");
    EXPECT_EQ (warnings[5], "Ignored h schema float.json: Unsupported mapping schema.");
    EXPECT_EQ (warnings[6], "Ignored i schema text.json: Unsupported mapping schema.");
    EXPECT_EQ (warnings[7], "Ignored j no preset.json: Invalid mapping identity.");
    EXPECT_EQ (warnings[8], "Ignored l legacy wrong schema.json: Unsupported mapping schema.");
    EXPECT_EQ (warnings[9], "Ignored m blank name.json: A mapping name is required.");
    EXPECT_EQ (warnings[10], "Ignored n bad note.json: Invalid MIDI note for ride");
    EXPECT_EQ (warnings.size(), 11);
}

TEST_F (FolderRead, RefusesOversizedAndDeeplyNestedFilesWithAReason)
{
    test::writeTextFile (folder, "good.json", test::handWrittenPresetFile ("user.g", "Good"));

    // Valid JSON just over 1 MiB: a long description.
    const auto padding = juce::String::repeatedString ("x", 1 << 20);
    // The padding alone is 1 << 20 = 1048576 bytes, the whole limit, so the preset around it takes
    // the file over.
    test::writeTextFile (folder, "huge.json",
                         test::handWrittenPresetFile ("user.h", "Huge").replace ("\"revision\"", "\"description\": \"" + padding + "\", \"revision\""));

    // Deep enough to exhaust the stack of a recursive parser.
    const int depth = 100000;
    test::writeTextFile (folder, "deep.json", "{\"schemaVersion\": 1, \"preset\": " + juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth) + "}");

    ASSERT_TRUE (readFolder().wasOk());
    EXPECT_EQ (test::idsOf (state), std::vector<std::string> { "user.g" });
    // deep.json was written last but is reported first, again by name.
    EXPECT_EQ (warnings, juce::StringArray ({ "Ignored deep.json: The mapping file is nested deeper than 32 levels.",
                                              "Ignored huge.json: The mapping file is larger than 1 MiB." }));
}
} // namespace DrumMidi
