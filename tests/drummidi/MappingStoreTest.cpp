/*
 * Checks how a mapping store keeps its state in step with a folder of preset files, and what
 * callers get when a preset cannot be found. The tests write JSON files straight into a temporary
 * folder, then reload, run a transaction or take a snapshot, and compare state, status, warnings,
 * files and change messages. Constructing a store already loads the folder, so files meant for its
 * first state are written before it. The last tests add a selection held in plain members, which
 * shows when a snapshot writes back to the settings.
 */
#include "drummidi/MappingStore.h"
#include "drummidi/BuiltInMappings.h"
#include "platform/ProductFolders.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
TEST (MappingStoreLock, NameDependsOnlyOnTheFolderPath)
{
    // JUCE's 64-bit string hash: ('/' * 101 + 'a') = 4844 = 0x12ec.
    EXPECT_EQ (MappingStore::lockNameFor (juce::File ("/a")), "ZodivodOruri.DrumMidiMappings.12ec");

    const juce::File one ("/home/one/.config/ZodivodOruri/DrumMidiMappings");
    const juce::File two ("/home/two/.config/ZodivodOruri/DrumMidiMappings");
    // A second File built from the same path gives the same name, so separate stores on one folder
    // agree on it. Neither folder has to exist.
    EXPECT_EQ (MappingStore::lockNameFor (one), MappingStore::lockNameFor (juce::File (one.getFullPathName())));
    EXPECT_NE (MappingStore::lockNameFor (one), MappingStore::lockNameFor (two));
    EXPECT_TRUE (MappingStore::lockNameFor (one).matchesWildcard ("ZodivodOruri.DrumMidiMappings.*", false));
}

TEST (MappingStoreDefault, IsOneStoreOnTheProductFolder)
{
    auto& store = MappingStore::Default();
    EXPECT_EQ (&store, &MappingStore::Default());
    EXPECT_EQ (store.getFolder(), lyrax::productDataRoot().getChildFile ("DrumMidiMappings"));
    // There is one instance per process, so a test that loaded presets into the default store
    // earlier would break these two expectations.
    EXPECT_TRUE (store.getState().mappings.empty());
    EXPECT_TRUE (store.getStatus().isEmpty());
}

using MappingStoreFixture = test::PresetFolderTest;

TEST_F (MappingStoreFixture, ReloadPublishesTheFolderAndKeepsTheLastPresetsWhenItCannotRead)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit"));
    MappingStore store (folder);
    ASSERT_EQ (test::idsOf (store.getState()), std::vector<std::string> { "user.kit" });

    // A lone brace is not valid JSON. Reload then reports failure although it has published the
    // good files, so a failed result does not mean that nothing was loaded.
    test::writeTextFile (folder, "Bad.json", "{");
    const auto withWarning = store.Reload();
    EXPECT_TRUE (withWarning.failed());
    EXPECT_TRUE (store.getStatus().startsWith ("Ignored Bad.json: "));
    EXPECT_EQ (withWarning.getErrorMessage(), store.getStatus());
    EXPECT_EQ (test::idsOf (store.getState()), std::vector<std::string> { "user.kit" }) << "good files still load";

    // With a plain file in the folder's place there is nothing to list. Unlike a single bad file,
    // this must leave the state alone rather than publish an empty one.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("a file"));
    EXPECT_EQ (store.Reload().getErrorMessage(), "Mapping folder is not a directory: " + folder.getFullPathName());
    EXPECT_EQ (test::idsOf (store.getState()), std::vector<std::string> { "user.kit" }) << "the last presets stay";
}

TEST_F (MappingStoreFixture, AnnouncesAChangeOnlyWhenThePresetsDiffer)
{
    MappingStore store (folder);
    // Lets anything queued during construction pass before the counter starts to listen.
    lyrax::test::pumpMessages (20);
    test::ChangeCounter changes (store);

    store.Reload();
    // Change messages arrive asynchronously, so the count means something only after pumping.
    lyrax::test::pumpMessages (20);
    EXPECT_EQ (changes.count, 0);

    // Changed behind the store's back: a no-op transaction still publishes what it read.
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit"));
    const auto before = test::folderContents (folder);
    // The callback changes nothing, so the new preset can only come from the transaction reading
    // the folder first.
    ASSERT_TRUE (store.transact ([] (MappingStore::State&) { return juce::Result::ok(); }, nullptr).wasOk());
    EXPECT_EQ (test::folderContents (folder), before) << "an unchanged preset is not rewritten";
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return changes.count == 1; }, 2000));

    ASSERT_TRUE (store.transact ([] (MappingStore::State&) { return juce::Result::ok(); }, nullptr).wasOk());
    // State and folder agree by now, so neither the second transaction nor this reload may raise
    // the count above 1.
    store.Reload();
    lyrax::test::pumpMessages (20);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (MappingStoreFixture, SnapshotFallsBackToGeneralMidiAndLogsEachNewProblemOnce)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit", 4));
    MappingStore store (folder);
    // Capturing starts after the store has loaded, and the prefix filter keeps unrelated log lines
    // out of the counts.
    lyrax::test::ScopedLogCapture log;
    const juce::String prefix ("Drum MIDI mappings: ");

    juce::StringArray warnings;
    const auto kit = store.GetMappingSnapshot ("user.kit", &warnings);
    EXPECT_EQ (kit.name, "Kit");
    EXPECT_EQ (kit.revision, 4);
    EXPECT_EQ (store.GetMappingSnapshot ("", &warnings).id, "builtin.general-midi");
    EXPECT_EQ (store.GetMappingSnapshot ("builtin.bfd3", &warnings).name, "BFD3");
    EXPECT_TRUE (warnings.isEmpty());

    const auto missing = store.GetMappingSnapshot ("user.gone", &warnings);
    EXPECT_EQ (missing.id, "builtin.general-midi");
    EXPECT_EQ (missing.notes, kCanonicalNotes);
    EXPECT_EQ (warnings, juce::StringArray ("Selected drum mapping is unavailable; using General MIDI: user.gone"));
    EXPECT_EQ (test::linesStartingWith (log.lines(), prefix),
               juce::StringArray ("Drum MIDI mappings: Selected drum mapping is unavailable; using General MIDI: user.gone"));

    // The warnings list may be null; whether a problem is logged does not depend on it.
    store.GetMappingSnapshot ("user.gone", nullptr);
    EXPECT_EQ (test::linesStartingWith (log.lines(), prefix).size(), 1) << "the same problem is logged once";

    // A lookup without problems makes the store forget the last one, so the next failure counts as
    // new although its text is the same: one line before, two after.
    store.GetMappingSnapshot ("user.kit", nullptr);
    store.GetMappingSnapshot ("user.gone", nullptr);
    EXPECT_EQ (test::linesStartingWith (log.lines(), prefix).size(), 2) << "logged again after a call without problems";

    // The list still holds the user.gone warning; emptied, a size of 1 can only come from the next
    // call.
    warnings.clear();
    EXPECT_EQ (store.GetMappingSnapshot ("builtin.General-Midi", &warnings).id, "builtin.general-midi");
    EXPECT_EQ (warnings.size(), 1) << "ids compare exactly";
}

// The reload inside GetMappingSnapshot replaces the state that an id taken from
// getState() lives in: the id must still name the preset the caller meant.
TEST_F (MappingStoreFixture, SnapshotOfAnIdTakenFromTheStateSurvivesTheReloadThatReplacesIt)
{
    // Ids this long do not fit a std::string's inline buffer, so their characters live on the heap
    // and a reference kept across the reload would point at freed memory.
    const std::string kept ("user.a-kit-whose-id-is-longer-than-any-short-string");
    const std::string gone ("user.b-kit-whose-id-is-longer-than-any-short-string");
    test::writeTextFile (folder, "Kept.json", test::handWrittenPresetFile (kept, "Kept"));
    const auto goneFile = test::writeTextFile (folder, "Gone.json", test::handWrittenPresetFile (gone, "Gone"));
    MappingStore store (folder);
    // The order in which files are listed is not assumed, so the position is looked up by id each
    // time. An absent id would give an index past the end.
    const auto indexOf = [&store] (const std::string& id) {
        const auto ids = test::idsOf (store.getState());
        return static_cast<size_t> (std::find (ids.begin(), ids.end(), id) - ids.begin());
    };
    ASSERT_EQ (store.getState().mappings.size(), 2u);

    // Passes a reference into the very state that the call is about to replace.
    EXPECT_EQ (store.GetMappingSnapshot (store.getState().mappings[indexOf (kept)].id, nullptr).name, "Kept");

    // One file goes and another comes, so there are still two presets and the old slot may now
    // hold a different one. An id read after the reload could then name the wrong preset instead
    // of leading to the fallback.
    ASSERT_TRUE (goneFile.deleteFile());
    test::writeTextFile (folder, "New.json", test::handWrittenPresetFile ("user.c-kit-whose-id-is-longer-than-any-short-string", "New"));
    juce::StringArray warnings;
    // getState() still shows the state from before the deletion, so the removed id can be found in
    // it.
    const auto snapshot = store.GetMappingSnapshot (store.getState().mappings[indexOf (gone)].id, &warnings);
    EXPECT_EQ (snapshot.id, "builtin.general-midi");
    EXPECT_EQ (warnings, juce::StringArray ("Selected drum mapping is unavailable; using General MIDI: " + gone));
}

TEST_F (MappingStoreFixture, SnapshotCarriesTheLoadStatusBeforeTheFallbackWarning)
{
    // An empty array is valid JSON but no preset document, so the complaint is about the schema
    // and not the syntax.
    test::writeTextFile (folder, "Bad.json", "[]");
    MappingStore store (folder);

    juce::StringArray warnings;
    store.GetMappingSnapshot ("user.gone", &warnings);
    // The two literals join into one string: a single entry is expected, with the load status
    // first.
    EXPECT_EQ (warnings, juce::StringArray ("Ignored Bad.json: Unsupported mapping schema. "
                                            "Selected drum mapping is unavailable; using General MIDI: user.gone"));
}

//==============================================================================
namespace
{
    // Selection settings over plain members, counting writes.
    struct StoredSelection
    {
        // The lambdas capture this, so the object must outlive the settings it hands out.
        SelectionSettings settings()
        {
            // The last function stores only while the mapping is still the selected one. Otherwise
            // it reports success without writing, so a selection that has moved on is not
            // overwritten.
            return { [this] { return id; },
                     [this] { return name; },
                     [this] (const Mapping& mapping) { return store (mapping); },
                     [this] (const Mapping& mapping) { return mapping.id == id ? store (mapping) : juce::Result::ok(); } };
        }

        juce::Result store (const Mapping& mapping)
        {
            // Failing comes before the assignments, so a refused write leaves id, name and the
            // count as they were.
            if (failWrites)
                return juce::Result::fail ("Cannot save the selected drum mapping to application settings.");

            id = mapping.id;
            name = mapping.name;
            ++writes;
            return juce::Result::ok();
        }

        std::string id = "builtin.general-midi";
        std::string name = "General MIDI";
        int writes = 0;
        bool failWrites = false;
    };
} // namespace

TEST_F (MappingStoreFixture, SelectedSnapshotWithNothingStoredIsGeneralMidiWithoutWrites)
{
    MappingStore store (folder);
    StoredSelection selection;

    juce::StringArray warnings;
    const auto mapping = GetSelectedMappingSnapshot (store, selection.settings(), &warnings);
    EXPECT_EQ (mapping.id, "builtin.general-midi");
    // The notes are spelled out instead of taken from kCanonicalNotes, so a change to that table
    // shows up here.
    EXPECT_EQ (mapping.notes, (std::array<int, kNumDrumClasses> { 36, 38, 42, 46, 43, 47, 50, 49, 51 }));
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (selection.writes, 0);
}

TEST_F (MappingStoreFixture, SelectedSnapshotOfADeletedPresetIsGeneralMidiUntilItComesBack)
{
    const auto file = test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit"));
    // Read before the deletion so that the identical file can be put back below.
    const auto text = file.loadFileAsString();
    MappingStore store (folder);
    StoredSelection selection;
    selection.id = "user.kit";
    selection.name = "Kit";

    ASSERT_TRUE (file.deleteFile());
    juce::StringArray warnings;
    EXPECT_EQ (GetSelectedMappingSnapshot (store, selection.settings(), &warnings).id, "builtin.general-midi");
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].endsWith ("user.kit"));
    EXPECT_EQ (selection.id, "user.kit") << "the selection is kept";
    EXPECT_EQ (selection.writes, 0);

    test::writeTextFile (folder, "Kit.json", text);
    warnings.clear();
    // No Reload is needed: the snapshot reads the folder itself and finds the restored file.
    EXPECT_EQ (GetSelectedMappingSnapshot (store, selection.settings(), &warnings).id, "user.kit");
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (MappingStoreFixture, SelectedSnapshotOfAPresetRenamedElsewhereStoresItsNewNameOnce)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Renamed kit", 2));
    MappingStore store (folder);
    StoredSelection selection;
    selection.id = "user.kit";
    // The stored name is out of date on purpose: the id matches the file but the name does not,
    // which is what triggers the single write.
    selection.name = "Kit";

    juce::StringArray warnings;
    EXPECT_EQ (GetSelectedMappingSnapshot (store, selection.settings(), &warnings).name, "Renamed kit");
    EXPECT_EQ (selection.name, "Renamed kit");
    EXPECT_EQ (selection.writes, 1);

    GetSelectedMappingSnapshot (store, selection.settings(), &warnings);
    EXPECT_EQ (selection.writes, 1) << "a second snapshot writes nothing";
    EXPECT_TRUE (warnings.isEmpty());

    // Makes the name stale again, so the next snapshot has to attempt a write, which now fails.
    selection.name = "Kit";
    selection.failWrites = true;
    EXPECT_EQ (GetSelectedMappingSnapshot (store, selection.settings(), &warnings).name, "Renamed kit")
        << "the mapping found is used even when its name cannot be stored";
    EXPECT_EQ (warnings, juce::StringArray ("Cannot save the selected drum mapping to application settings."));
}
} // namespace DrumMidi
