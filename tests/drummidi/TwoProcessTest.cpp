// Two processes sharing one preset folder: this test program starts itself again as the
// second process, running only the helper test below, which reads the folder and the
// role to play from the environment.

#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace DrumMidi
{
using test::childPatienceMilliseconds;
using test::ChildStore;
using test::folderVariable;
using test::releaseFileFor;
using test::roleVariable;

// Skipped in an ordinary run, where no role is set. The lines printed here are what the parent
// waits for, and std::endl flushes them so that they arrive while this process is still running.
TEST (DrumMidiChildProcess, ActsOnTheSharedFolder)
{
    const auto role = juce::SystemStats::getEnvironmentVariable (roleVariable, {});
    if (role.isEmpty())
        GTEST_SKIP() << "Runs only as the second process of a two-process test.";

    const juce::File folder (juce::SystemStats::getEnvironmentVariable (folderVariable, {}));
    MappingStore store (folder);

    if (role == "hold-lock")
    {
        // A transaction that keeps the folder locked until the parent lets it go.
        const auto result = store.transact ([&] (MappingStore::State&) {
            // Printed inside the callback, where the lock is already held; printed before
            // transact, it could reach the parent too early.
            std::cout << "LOCKED" << std::endl;
            // The wait has an end, so a parent that never creates the release file does not leave
            // this process running for good.
            const auto giveUp = juce::Time::getMillisecondCounter() + childPatienceMilliseconds;
            while (! releaseFileFor (folder).exists() && juce::Time::getMillisecondCounter() < giveUp)
                juce::Thread::sleep (5);
            return juce::Result::ok();
        },
                                            nullptr);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    }
    else if (role == "save")
    {
        // Comes before the save, so it lists what the store found on opening and not the preset
        // added below.
        for (const auto& mapping : store.getState().mappings)
            std::cout << "SEEN " << mapping.name << std::endl;

        // The copy still carries its built-in id. Saving it makes a user preset, and savedId
        // receives the new id, which the parent then looks up.
        auto copy = BuiltInMappings()[1];
        copy.name = "From child";
        std::string savedId;
        const auto result = store.SaveUserPreset (copy, savedId, nullptr, nullptr, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        std::cout << "SAVED " << savedId << std::endl;
    }
    else if (role == "delete-all")
    {
        const auto result = store.transact ([] (MappingStore::State& presets) {
            // An empty list asks for the removal of each loaded preset's file.
            presets.mappings.clear();
            return juce::Result::ok();
        },
                                            nullptr);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        std::cout << "DELETED" << std::endl;
    }
    else
    {
        FAIL() << "unknown role " << role;
    }
}

using TwoProcesses = test::PresetFolderTest;

TEST_F (TwoProcesses, ALockHeldElsewhereKeepsTheLastPresetsAndRefusesChanges)
{
    test::writeTextFile (folder, "Kit.json", test::handWrittenPresetFile ("user.kit", "Kit"));
    // Loaded before the child takes the lock, so there are presets to fall back on while the
    // folder is busy.
    MappingStore store (folder);

    ChildStore child ("hold-lock", folder);
    ASSERT_TRUE (child.started);
    // Waiting for this line makes sure the lock is held; otherwise the Reload below could get in
    // first and succeed.
    ASSERT_EQ (child.readLineStartingWith ("LOCKED"), "LOCKED") << child.output;

    EXPECT_EQ (store.Reload().getErrorMessage(), "Drum mapping folder is busy.");
    EXPECT_EQ (store.getStatus(), "Drum mapping folder is busy.");

    juce::StringArray warnings;
    // A busy folder is a warning here and no failure: the caller still gets a usable mapping.
    EXPECT_EQ (store.GetMappingSnapshot ("user.kit", &warnings).name, "Kit") << "the last loaded presets";
    EXPECT_EQ (warnings, juce::StringArray ("Drum mapping folder is busy."));

    const auto added = [] (MappingStore::State& state) {
        state.mappings.push_back (test::userMapping ("user.new", "New"));
        return juce::Result::ok();
    };
    EXPECT_EQ (store.transact (added, nullptr).getErrorMessage(), "Drum mapping folder is busy; no changes saved.");

    // Lets the child leave its callback. The lock is free for certain once the child has ended, so
    // the next steps wait for that.
    ASSERT_TRUE (releaseFileFor (folder).create().wasOk());
    EXPECT_TRUE (child.finishedWell()) << child.output;

    EXPECT_TRUE (store.Reload().wasOk());
    // The same change as before now goes through, as the refused attempt left no user.new behind.
    EXPECT_TRUE (store.transact (added, nullptr).wasOk());
}

TEST_F (TwoProcesses, SeeEachOthersChanges)
{
    MappingStore store (folder);
    auto copy = BuiltInMappings().front();
    copy.name = "From parent";
    std::string parentId;
    ASSERT_TRUE (store.SaveUserPreset (copy, parentId, nullptr, nullptr, false).wasOk());

    // Delivers the notice of the parent's own save first, so that the counter sees just the change
    // made by the child.
    lyrax::test::pumpMessages (20);
    test::ChangeCounter changes (store);

    ChildStore child ("save", folder);
    ASSERT_TRUE (child.started);
    EXPECT_EQ (child.readLineStartingWith ("SEEN"), "SEEN From parent");
    const auto saved = child.readLineStartingWith ("SAVED");
    ASSERT_TRUE (child.finishedWell()) << child.output;

    // Without a SAVED line this gives an empty string, which the next check reports along with the
    // child's output.
    const auto childId = saved.fromFirstOccurrenceOf ("SAVED ", false, false).toStdString();
    ASSERT_FALSE (childId.empty()) << child.output;

    // There is no Reload in between: asking for the snapshot has to bring in the file the child
    // wrote.
    const auto snapshot = store.GetMappingSnapshot (childId, nullptr);
    EXPECT_EQ (snapshot.name, "From child");
    // The child copied BuiltInMappings()[1], and the saved preset remembers that mapping's id as
    // its source.
    EXPECT_EQ (snapshot.sourcePresetId, "builtin.bfd3");
    EXPECT_EQ (test::namesOf (store.getState()).size(), 2u);
    EXPECT_TRUE (lyrax::test::pumpUntil ([&] { return changes.count == 1; }, 2000));
}
} // namespace DrumMidi
