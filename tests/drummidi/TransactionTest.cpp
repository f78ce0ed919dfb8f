/*
 * Exercises MappingStore::transact, in which a callback edits a State and the store turns the
 * outcome into writes, renames, replacements and removals in the preset folder. The tests compare
 * the folder's contents before and after, next to the state the store publishes. A failing file
 * system makes chosen operations go wrong, to show the undo. Where a save would hit another file,
 * findSaveConflict supplies the SaveConflict that has to be handed back to transact as the
 * confirmation.
 */
#include "drummidi/MappingStore.h"
#include "tests/drummidi/FailingFileSystem.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
namespace
{
    using State = MappingStore::State;

    // Returns nullptr for an unknown id, which the callers here do not test for, so the preset
    // must already be loaded. The pointer leads into state.mappings and may dangle after a
    // push_back or erase; use it at once.
    Mapping* userPreset (State& state, const std::string& id)
    {
        for (auto& mapping : state.mappings)
            if (mapping.id == id)
                return &mapping;
        return nullptr;
    }

    // With confirmed left null the preset is added without leave to overwrite, so a file already
    // under its name makes the result a failure.
    juce::Result addPreset (MappingStore& store, const Mapping& mapping, const MappingStore::SaveConflict* confirmed = nullptr)
    {
        return store.transact ([&] (State& state) {
            state.mappings.push_back (mapping);
            return juce::Result::ok();
        },
                               confirmed);
    }
} // namespace

using Transaction = test::PresetFolderTest;

// Four presets written by hand, then one transaction that renames Alpha, changes Beta,
// adds Gamma and removes Delta: eight file operations, each made to fail in turn.
TEST_F (Transaction, ThatFailsAtAnyStepLeavesTheFolderExactlyAsItWas)
{
    test::writeTextFile (folder, "Alpha.json", test::handWrittenPresetFile ("user.a", "Alpha"));
    test::writeTextFile (folder, "Beta.json", test::handWrittenPresetFile ("user.b", "Beta"));
    test::writeTextFile (folder, "Delta.json", test::handWrittenPresetFile ("user.d", "Delta"));
    test::writeTextFile (folder, "notes.txt", "not a preset\r\n");
    // Holds names and bytes, notes.txt included, so the comparisons below also catch damage to a
    // file that is no preset.
    const auto before = test::folderContents (folder);

    const auto change = [] (State& state) {
        userPreset (state, "user.a")->name = "Alpha Two";
        userPreset (state, "user.b")->notes[0] = 35;
        state.mappings.push_back (test::userMapping ("user.c", "Gamma"));
        // The presets were loaded as Alpha, Beta, Delta, and Gamma went to the end, so index 2 is
        // Delta. The ids checked at the end, user.a, user.b and user.c, depend on this order.
        state.mappings.erase (state.mappings.begin() + 2);
        return juce::Result::ok();
    };

    using Operation = test::FailingFileSystem::Operation;
    struct Step
    {
        Operation operation;
        const char* message;
    };

    // The row number is also the index of the call that fails. New text is first written to
    // staging files, so rows 0 to 2 fail before a preset file has changed. From row 4 on there is
    // something to undo: when Beta's replacement fails in row 5, Alpha has already been renamed
    // and replaced.
    const Step steps[] = {
        { Operation::write, "Cannot write mapping file: Alpha Two.json" },
        { Operation::write, "Cannot write mapping file: Beta.json" },
        { Operation::write, "Cannot write mapping file: Gamma.json" },
        { Operation::rename, "Cannot save mapping file: Alpha Two.json" },
        { Operation::replace, "Cannot save mapping file: Alpha Two.json" },
        { Operation::replace, "Cannot save mapping file: Beta.json" },
        { Operation::replace, "Cannot save mapping file: Gamma.json" },
        { Operation::remove, "Cannot save mapping file: Delta.json" },
    };

    auto fileSystem = std::make_unique<test::FailingFileSystem>();
    // The store takes ownership of the file system below. Moving the unique_ptr does not move the
    // object, so this reference stays good for steering it while the store lives.
    auto& failing = *fileSystem;
    MappingStore store (folder, std::move (fileSystem));
    const auto published = test::idsOf (store.getState());
    // Lets notices still queued from the loading go out before the counter starts, so that they
    // are not counted as changes.
    lyrax::test::pumpMessages (20);
    test::ChangeCounter changes (store);

    for (int step = 0; step < (int) std::size (steps); ++step)
    {
        SCOPED_TRACE (step);
        // Starts the record afresh, so that calls[step] below belongs to this transaction and not
        // to an earlier round.
        failing.calls.clear();
        failing.failingCall = step;

        EXPECT_EQ (store.transact (change, nullptr).getErrorMessage(), steps[step].message);
        // Greater than, not equal: undoing takes file operations too, so the record may run on
        // past the failed call. The assertion also guards the index on the next line.
        ASSERT_GT (failing.calls.size(), (size_t) step);
        EXPECT_EQ (failing.calls[(size_t) step], steps[step].operation);
        EXPECT_EQ (test::folderContents (folder), before) << "same files, same bytes, no staging file";
        EXPECT_EQ (test::idsOf (store.getState()), published);
    }

    // Notices arrive through the message loop; without pumping, a count of 0 would prove nothing.
    lyrax::test::pumpMessages (20);
    EXPECT_EQ (changes.count, 0) << "a failed transaction announces nothing";

    failing.calls.clear();
    // No call has index -1, so nothing fails now. The same change going through shows that the
    // eight failed rounds left nothing in its way.
    failing.failingCall = -1;
    ASSERT_TRUE (store.transact (change, nullptr).wasOk());
    EXPECT_EQ (failing.calls, (std::vector<Operation> { Operation::write, Operation::write, Operation::write,
                                                        Operation::rename, Operation::replace, Operation::replace,
                                                        Operation::replace, Operation::remove }));

    const auto after = test::folderContents (folder);
    std::vector<juce::String> names;
    for (const auto& [name, bytes] : after)
        names.push_back (name);
    EXPECT_EQ (names, (std::vector<juce::String> { "Alpha Two.json", "Beta.json", "Gamma.json", "notes.txt" }));
    EXPECT_EQ (test::idsOf (store.getState()), (std::vector<std::string> { "user.a", "user.b", "user.c" }));
    // The file map has to follow the folder: user.a now leads to the renamed file, and the entry
    // of the removed user.d is gone.
    EXPECT_EQ (store.getState().files.at ("user.a"), folder.getChildFile ("Alpha Two.json"));
    EXPECT_EQ (store.getState().files.count ("user.d"), 0u);
    // Four presets were touched in one transaction, and a single notice is expected for them.
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return changes.count == 1; }, 2000));
}

TEST_F (Transaction, LogsWhatItCouldNotPutBack)
{
    test::writeTextFile (folder, "Alpha.json", test::handWrittenPresetFile ("user.a", "Alpha"));
    test::writeTextFile (folder, "Beta.json", test::handWrittenPresetFile ("user.b", "Beta"));

    auto fileSystem = std::make_unique<test::FailingFileSystem>();
    auto& failing = *fileSystem;
    MappingStore store (folder, std::move (fileSystem));
    lyrax::test::ScopedLogCapture log;

    // Staging writes (0, 1), Alpha's rename (2) and replace (3) work; Beta's replace and
    // every step of the undo fail.
    failing.failingFromCall = 4;
    const auto result = store.transact ([] (State& state) {
        // A new name means a new file name, so Alpha takes a rename and a replacement. Beta keeps
        // its name and takes the replacement alone.
        userPreset (state, "user.a")->name = "Alpha Two";
        userPreset (state, "user.b")->notes[0] = 35;
        return juce::Result::ok();
    },
                                        nullptr);

    // The caller gets the failure that stopped the transaction; the failures of the undo are
    // looked for in the log.
    EXPECT_EQ (result.getErrorMessage(), "Cannot save mapping file: Beta.json");
    juce::StringArray expected;
    // The undo runs backwards, so Beta, the last file reached, is reported before the rename of
    // Alpha.
    expected.add ("Could not restore mapping file: " + folder.getChildFile ("Beta.json").getFullPathName());
    expected.add ("Could not undo mapping rename: " + folder.getChildFile ("Alpha Two.json").getFullPathName());
    EXPECT_EQ (test::linesStartingWith (log.lines(), "Could not"), expected);
}

TEST_F (Transaction, RenamingOnlyTheLetterCaseMovesTheFileAndLeavesOne)
{
    MappingStore store (folder);
    ASSERT_TRUE (addPreset (store, test::userMapping ("user.k", "Kit")).wasOk());

    ASSERT_TRUE (store.transact ([] (State& state) {
                          userPreset (state, "user.k")->name = "kit";
                          return juce::Result::ok();
                      },
                                 nullptr)
                     .wasOk());

    // Kit.json must have become kit.json. A leftover beside it would make the size 2, and a file
    // that kept its old name would fail the case-sensitive comparison.
    const auto contents = test::folderContents (folder);
    ASSERT_EQ (contents.size(), 1u);
    EXPECT_EQ (contents.begin()->first, "kit.json");
    EXPECT_EQ (test::namesOf (store.getState()), std::vector<std::string> { "kit" });
    EXPECT_TRUE (store.getStatus().isEmpty());
}

TEST_F (Transaction, NeverTakesOverAFileThatDiffersFromAPresetsOwnOnlyInLetterCase)
{
    // Needs a file system that tells upper from lower case; elsewhere Kit.json and kit.json would
    // name one file, and the two presets could not both exist.
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.k", "Kit"));
    test::writeTextFile (folder, "kit.json", test::handWrittenPresetFile ("user.d", "Drums"));
    MappingStore store (folder);
    const auto before = test::folderContents (folder);

    auto renamed = *MappingStore::find (store.getState(), "user.k");
    renamed.name = "kit";
    // With false the preset is saved in place, so its own file is no conflict. Here kit.json is
    // still one, because it belongs to user.d, however alike the names are.
    const auto conflict = store.findSaveConflict (store.getState(), renamed, false);
    ASSERT_TRUE (conflict.has_value());
    EXPECT_EQ (conflict->file, folder.getChildFile ("kit.json"));

    const auto rename = [] (State& state) {
        userPreset (state, "user.k")->name = "kit";
        return juce::Result::ok();
    };
    EXPECT_EQ (store.transact (rename, nullptr).getErrorMessage(),
               "A mapping file already exists: kit.json. Confirm overwrite before saving.");
    EXPECT_EQ (test::folderContents (folder), before);

    // The conflict found earlier still holds, since the refused attempt changed nothing.
    // Afterwards Kit.json has moved onto kit.json, which leaves one file of the two.
    ASSERT_TRUE (store.transact (rename, &*conflict).wasOk()) << "overwritten once confirmed";
    EXPECT_EQ (test::folderContents (folder).size(), 1u);
}

TEST_F (Transaction, OverwritesAnotherFileOnlyWithACurrentConfirmation)
{
    // The text is no valid preset, so the store has no mapping for it, yet the file must still
    // block the name Kit.
    const auto other = test::writeTextFile (folder, "Kit.json", "{ \"not\": \"a preset\" }");
    MappingStore store (folder);
    const auto kit = test::userMapping ("user.k", "Kit");
    const auto refused = "A mapping file already exists: Kit.json. Confirm overwrite before saving.";

    EXPECT_EQ (addPreset (store, kit).getErrorMessage(), refused);

    const auto conflict = store.findSaveConflict (store.getState(), kit, true);
    ASSERT_TRUE (conflict.has_value());
    EXPECT_EQ (conflict->file, other);
    EXPECT_EQ (conflict->text, "{ \"not\": \"a preset\" }");

    // Right file, wrong text: a confirmation counts only for the contents it was given for, so a
    // file changed in the meantime is not overwritten.
    const MappingStore::SaveConflict stale { other, "{ \"older\": true }" };
    EXPECT_EQ (addPreset (store, kit, &stale).getErrorMessage(), refused);
    EXPECT_EQ (other.loadFileAsString(), conflict->text);

    ASSERT_TRUE (addPreset (store, kit, &*conflict).wasOk());
    EXPECT_TRUE (other.loadFileAsString().contains ("user.k"));
}

TEST_F (Transaction, ChecksNamesFileNamesAndFoldersBeforeWritingAnything)
{
    // A folder bearing a preset's file name; no confirmation can turn it into a file, and the
    // fourth case runs into it.
    juce::ignoreUnused (folder.getChildFile ("Taken.json").createDirectory());
    test::writeTextFile (folder, "One.json", test::handWrittenPresetFile ("user.1", "Same"));
    test::writeTextFile (folder, "Two.json", test::handWrittenPresetFile ("user.2", "same"));
    MappingStore store (folder);
    const auto before = test::folderContents (folder);

    struct Case
    {
        std::vector<Mapping> added;
        const char* message;
    };

    auto invalid = test::userMapping ("user.x", "Fine");
    // Just one note is out of the range 0 to 127, which is enough to refuse the whole mapping.
    invalid.notes[0] = 200;

    // Names are compared without regard to letter case or outer spaces: " SAME " meets "Same", and
    // "general midi" meets the built-in one. The third case has two different names, but the slash
    // is dropped for the file name, so "A/B" and "AB" both come to AB.json.
    const Case cases[] = {
        { { test::userMapping ("user.x", "general midi") }, "Mapping names must be unique: general midi" },
        { { test::userMapping ("user.x", " SAME ") }, "Mapping names must be unique:  SAME " },
        { { test::userMapping ("user.x", "A/B"), test::userMapping ("user.y", "AB") }, "Mapping filenames must be unique: AB.json" },
        { { test::userMapping ("user.x", "Taken") }, "A folder already exists at Taken.json" },
        { { test::userMapping ("builtin.x", "Fine") }, "User mappings must have a nonempty user. ID and cannot replace built-ins." },
        { { invalid }, "MIDI notes must be integers from 0 to 127." },
    };

    for (const auto& testCase : cases)
    {
        // The rows share one store and mostly reuse user.x, which works because a refused
        // transaction does not keep what the callback added.
        const auto result = store.transact ([&] (State& state) {
            for (const auto& mapping : testCase.added)
                state.mappings.push_back (mapping);
            return juce::Result::ok();
        },
                                            nullptr);
        EXPECT_EQ (result.getErrorMessage(), testCase.message);
        EXPECT_EQ (test::folderContents (folder), before);
    }

    // A callback can call the transaction off itself, and its message reaches the caller
    // unchanged.
    EXPECT_EQ (store.transact ([] (State&) { return juce::Result::fail ("Changed my mind."); }, nullptr).getErrorMessage(),
               "Changed my mind.");

    // Two presets that already share a name on disk can still be saved.
    EXPECT_TRUE (store.transact ([] (State& state) {
                          // Changes a note and not the name. The clash of "Same" with "same" is
                          // tolerated here, whereas adding a further preset of that name was
                          // refused above.
                          userPreset (state, "user.2")->notes[1] = 40;
                          return juce::Result::ok();
                      },
                                 nullptr)
                     .wasOk());
}

TEST_F (Transaction, RemovingAPresetDeletesItsFile)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.k", "Kit"));
    test::writeTextFile (folder, "Other.json", test::handWrittenPresetFile ("user.o", "Other"));
    MappingStore store (folder);

    ASSERT_TRUE (store.transact ([] (State& state) {
                          // Takes out Kit, the first preset loaded. The callback touches no file;
                          // the store deletes the one whose preset is missing from the list.
                          state.mappings.erase (state.mappings.begin());
                          return juce::Result::ok();
                      },
                                 nullptr)
                     .wasOk());
    EXPECT_FALSE (folder.getChildFile ("Kit.json").exists());
    EXPECT_TRUE (folder.getChildFile ("Other.json").exists());
    EXPECT_EQ (test::idsOf (store.getState()), std::vector<std::string> { "user.o" });
}

TEST_F (Transaction, FindsNoConflictForAPresetSavedInPlaceAndTheOtherPresetsFileOtherwise)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.k", "Kit"));
    test::writeTextFile (folder, "hand named.json", test::handWrittenPresetFile ("user.r", "Rock"));
    MappingStore store (folder);
    const auto& state = store.getState();

    EXPECT_FALSE (store.findSaveConflict (state, test::userMapping ("user.k", "Kit"), false).has_value());
    // "KIT" differs from the preset's current name in letter case alone, so the file in the way is
    // its own.
    EXPECT_FALSE (store.findSaveConflict (state, test::userMapping ("user.k", "KIT"), false).has_value());
    EXPECT_FALSE (store.findSaveConflict (state, test::userMapping ("user.new", "Jazz"), true).has_value());

    // Same preset as above, but true asks for a save as a new one, and then even its own file
    // counts as taken.
    const auto asNew = store.findSaveConflict (state, test::userMapping ("user.k", "Kit"), true);
    ASSERT_TRUE (asNew.has_value());
    EXPECT_EQ (asNew->file, folder.getChildFile ("Kit.json"));

    // No file is called ROCK.json. The conflict comes from the preset named Rock, and the file
    // given is the one it really lives in, whatever that is called.
    const auto otherName = store.findSaveConflict (state, test::userMapping ("user.k", "ROCK"), false);
    ASSERT_TRUE (otherName.has_value());
    EXPECT_EQ (otherName->file, folder.getChildFile ("hand named.json"));
    EXPECT_EQ (otherName->text, folder.getChildFile ("hand named.json").loadFileAsString());
}
} // namespace DrumMidi
