/*
 * Imports JSON texts into a store under each conflict policy and checks the resulting presets, the
 * files and the returned IDs. Copies get new IDs and free names; the other policies keep the IDs
 * and either refuse a clash or replace the stored preset. An import is all or nothing, so failing
 * cases also check that no preset, file or ID list has changed. The helpers build the JSON by
 * hand, which lets a test break one part of it at a time.
 */
#include "drummidi/MappingStore.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
namespace
{
    using Policy = MappingStore::ImportConflict;

    const juce::String nineNotes (R"({"kick": 36, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, "low_tom": 43, )"
                                  R"("mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 51})");

    // JSON::toString adds the quotes and escapes to id and name. The revision goes in as a bare
    // number, so a test can pass an invalid one such as 0.
    juce::String presetObject (const juce::String& id, const juce::String& name, int revision = 1)
    {
        return "{\"id\": " + juce::JSON::toString (id) + ", \"name\": " + juce::JSON::toString (name)
               + ", \"revision\": " + juce::String (revision) + ", \"notes\": " + nineNotes + "}";
    }

    // Builds the form with a "presets" list; tests that need the single "preset" form write it out
    // themselves.
    juce::String importFile (const juce::StringArray& presets)
    {
        return "{\"schemaVersion\": 1, \"presets\": [" + presets.joinIntoString (", ") + "]}";
    }
} // namespace

class ImportUserPresets : public test::PresetFolderTest
{
protected:
    juce::Result import (const juce::String& json, Policy policy)
    {
        return store->ImportUserPresets (json, policy, importedIds);
    }

    // An unknown ID gives a text that no test uses as a name, so it shows up as a failed
    // comparison instead of a null dereference.
    std::string nameOf (const std::string& id) const
    {
        const auto* found = MappingStore::find (store->getState(), id);
        return found != nullptr ? found->name : "<missing>";
    }

    // Made before a test writes its files, so the tests that prepare presets on disk call Reload
    // before they import.
    std::unique_ptr<MappingStore> store = std::make_unique<MappingStore> (folder);
    // The marker shows that a failed import leaves the caller's list alone; a successful one
    // replaces it.
    std::vector<std::string> importedIds { "untouched" };
};

TEST_F (ImportUserPresets, RefusesFilesItCannotUseBeforeWritingAnything)
{
    // 40 levels, and the object around them makes 41, against a limit of 32.
    const auto deep = juce::String::repeatedString ("[", 40) + juce::String::repeatedString ("]", 40);

    struct Case
    {
        juce::String json;
        juce::String message;
    };

    // Where a good preset comes before a bad one, the good one must not be written before the bad
    // one has been checked. The user. prefix is matched with its case, so User.a is turned down
    // like a built-in ID.
    const Case cases[] = {
        { "{\"schemaVersion\": 2, \"preset\": " + presetObject ("user.a", "A") + "}", "Unsupported mapping import schema." },
        { "{\"schemaVersion\": \"1\", \"preset\": " + presetObject ("user.a", "A") + "}", "Unsupported mapping import schema." },
        { "{\"preset\": " + presetObject ("user.a", "A") + "}", "Unsupported mapping import schema." },
        { "{\"schemaVersion\": 1, \"presets\": []}", "No mapping presets to import." },
        { "{\"schemaVersion\": 1}", "No mapping presets to import." },
        { "{\"schemaVersion\": 1, \"presets\": {}}", "No mapping presets to import." },
        { importFile ({ presetObject ("user.a", "A"), presetObject ("builtin.general-midi", "B") }), "Imports cannot override built-in IDs." },
        { importFile ({ presetObject ("User.a", "A") }), "Imports cannot override built-in IDs." },
        { importFile ({ presetObject ("user.a", "A"), presetObject ("user.b", "B", 0) }), "Invalid mapping revision." },
        { "{\"schemaVersion\": 1, \"presets\": " + deep + "}", "The mapping file is nested deeper than 32 levels." },
        { importFile ({ presetObject ("user.a", juce::String::repeatedString ("x", 1 << 20)) }), "The mapping file is larger than 1 MiB." },
    };

    for (const auto& testCase : cases)
    {
        EXPECT_EQ (import (testCase.json, Policy::importAsCopies).getErrorMessage(), testCase.message)
            << testCase.json.substring (0, 120);
        EXPECT_FALSE (folder.exists()) << "nothing written, not even the folder";
        EXPECT_EQ (importedIds, std::vector<std::string> { "untouched" });
    }

    EXPECT_TRUE (import ("{ not json", Policy::importAsCopies).getErrorMessage().contains ("error"));
}

TEST_F (ImportUserPresets, AsCopiesTakesNewIdsAndTheFirstFreeCopyName)
{
    // Kit and Kit (2) are taken by presets, so the copy becomes Kit (3). Rock is taken only by a
    // file that holds no preset, yet its copy still has to become Rock (2).
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 7));
    test::writeTextFile (folder, "Kit (2).json", test::handWrittenPresetFile ("user.k2", "Kit (2)"));
    test::writeTextFile (folder, "Rock.json", "not a preset, but the name's file is taken");
    store->Reload();

    // Twin is free and keeps its name. The twin after it clashes with a preset of the same import,
    // and general MIDI with a built-in one, both regardless of case.
    ASSERT_TRUE (import (importFile ({ presetObject ("user.k", "Kit", 7), presetObject ("user.x", "Twin"),
                                       presetObject ("user.y", "twin"), presetObject ("user.z", "general MIDI"),
                                       presetObject ("user.r", "Rock") }),
                         Policy::importAsCopies)
                     .wasOk());

    ASSERT_EQ (importedIds.size(), 5u);
    std::vector<std::string> names;
    for (const auto& id : importedIds)
    {
        // Each ? stands for exactly one character, so the new ID must be user. and a tail of fixed
        // length.
        EXPECT_TRUE (juce::String (id).matchesWildcard ("user.????????????????????????????????", false)) << id;
        // A copy starts again at revision 1, even that of user.k, which came in with 7.
        EXPECT_EQ (MappingStore::find (store->getState(), id)->revision, 1);
        names.push_back (nameOf (id));
    }

    EXPECT_EQ (names, (std::vector<std::string> { "Kit (3)", "Twin", "twin (2)", "general MIDI (2)", "Rock (2)" }));
    EXPECT_EQ (nameOf ("user.k"), "Kit") << "the existing preset is untouched";
    EXPECT_EQ (MappingStore::find (store->getState(), "user.k")->revision, 7);
    // The file takes its name from the copy's new name, not from the imported one.
    EXPECT_TRUE (folder.getChildFile ("Kit (3).json").existsAsFile());
}

TEST_F (ImportUserPresets, ShortensLongNamesToFitTheCopySuffix)
{
    const auto longName = juce::String::repeatedString ("n", 128);
    // The file name differs from the preset's name, so the clash can come only from the name
    // inside the file.
    test::writeTextFile (folder, "taken.json", test::handWrittenPresetFile ("user.l", longName.toStdString()));
    store->Reload();

    ASSERT_TRUE (import (importFile ({ presetObject ("user.l", longName) }), Policy::importAsCopies).wasOk());
    // The suffix " (2)" takes 4 characters, so 124 of the 128 remain and the result is 128 long
    // again.
    EXPECT_EQ (nameOf (importedIds.at (0)), (longName.substring (0, 124) + " (2)").toStdString());
}

TEST_F (ImportUserPresets, GivesUpWhenNoCopyNameIsFree)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Kit.json").create().wasOk());
    // Empty files for Kit (2) to Kit (10000), together with Kit.json, take every name the search
    // tries. Their content does not matter, only that they exist.
    for (int copyNumber = 2; copyNumber <= 10000; ++copyNumber)
        ASSERT_TRUE (folder.getChildFile ("Kit (" + juce::String (copyNumber) + ").json").create().wasOk());

    EXPECT_EQ (import (importFile ({ presetObject ("user.k", "Kit") }), Policy::importAsCopies).getErrorMessage(),
               "Cannot find an available copy name. Rename the mapping before importing.");
}

TEST_F (ImportUserPresets, KeepsIdsUnderTheOtherPolicies)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.k", "Kit", 4));
    store->Reload();

    EXPECT_EQ (import (importFile ({ presetObject ("user.k", "Kit") }), Policy::rejectDuplicateIds).getErrorMessage(),
               "Mapping ID already exists: user.k");
    // The clash is within the import itself: user.n is not stored yet, but the second preset
    // repeats the ID of the first.
    EXPECT_EQ (import (importFile ({ presetObject ("user.n", "New"), presetObject ("user.n", "Newer") }), Policy::rejectDuplicateIds)
                   .getErrorMessage(),
               "Mapping ID already exists: user.n");
    EXPECT_FALSE (MappingStore::find (store->getState(), "user.n")) << "all or nothing";
    EXPECT_EQ (importedIds, std::vector<std::string> { "untouched" });

    ASSERT_TRUE (import (importFile ({ presetObject ("user.n", "New", 9) }), Policy::rejectDuplicateIds).wasOk());
    EXPECT_EQ (importedIds, std::vector<std::string> { "user.n" });
    // Under this policy a new ID keeps the revision it came with, unlike a copy.
    EXPECT_EQ (MappingStore::find (store->getState(), "user.n")->revision, 9);

    ASSERT_TRUE (import ("{\"schemaVersion\": 1, \"preset\": " + presetObject ("user.k", "Kit renamed", 1)
                             + ", \"presets\": [" + presetObject ("user.q", "Ignored") + "]}",
                         Policy::replaceExisting)
                     .wasOk());
    EXPECT_EQ (importedIds, std::vector<std::string> { "user.k" }) << "\"preset\" wins over \"presets\"";
    EXPECT_EQ (nameOf ("user.k"), "Kit renamed");
    // The stored revision counts on from 4 to 5, and the 1 in the import has no say.
    EXPECT_EQ (MappingStore::find (store->getState(), "user.k")->revision, 5);
    EXPECT_EQ (test::idsOf (store->getState()), (std::vector<std::string> { "user.k", "user.n" }));

    // 2147483647 is the largest 32-bit int. A replacement would have to add one to it, so the
    // import is refused before it overflows.
    test::writeTextFile (folder, "Max.json", test::handWrittenPresetFile ("user.m", "Max", 2147483647));
    store->Reload();
    EXPECT_EQ (import (importFile ({ presetObject ("user.m", "Max") }), Policy::replaceExisting).getErrorMessage(),
               "Mapping revision limit reached.");
}
} // namespace DrumMidi
