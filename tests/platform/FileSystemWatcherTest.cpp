/*
 * Drives a FileSystemWatcher against real temporary folders and compares the calls that reach a
 * listener with the expected ones. Calls are due on the message thread, so each test that expects
 * some changes the folder, pumps messages until the first call or batch shows up, and in most
 * cases pumps on so that late or surplus calls are caught too. A table of scenarios covers single
 * kinds of change. The other tests cover the merging of bursts, silence after a stop or
 * destruction, and the refusal of paths that cannot be watched.
 */
#include "platform/FileSystemWatcher.h"

#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using lyrax::FileSystemWatcher;
using Event = FileSystemWatcher::FileSystemEvent;
using Call = std::pair<juce::String, Event>;

struct RecordingListener : FileSystemWatcher::Listener
{
    void fileChanged (const juce::File& file, Event event) override
    {
        // Latches: one call from another thread makes this false, and later calls on the message
        // thread cannot set it back.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        // Only the bare name is kept, so that expectations need not spell out the temporary
        // folder's path.
        calls.emplace_back (file.getFileName(), event);
        folders.add (file.getParentDirectory());
    }

    void folderChanged (const juce::File& folder) override
    {
        ++folderCalls;
        // The array is shared with fileChanged, so its length is not the number of folder calls;
        // folderCalls is.
        folders.add (folder);
    }

    // Matches the whole name and keeps the order of arrival, so that calls for other files, such
    // as a temporary one, do not disturb a comparison.
    std::vector<Call> callsFor (const juce::String& name) const
    {
        std::vector<Call> result;
        for (const auto& c : calls)
            if (c.first == name)
                result.push_back (c);
        return result;
    }

    std::vector<Call> calls;
    juce::Array<juce::File> folders;
    int folderCalls = 0;
    bool onMessageThread = true;
};

// Settles the watcher: long enough for any coalescing window of 100 ms to close and its
// batch to be delivered.
void settle()
{
    // Four times the 100 ms window. A test with a wider window must pump for longer by itself.
    lyrax::test::pumpMessages (400);
}

struct Scenario
{
    const char* what;
    std::function<void (const juce::File& folder)> prepare; // before the watch starts
    std::function<void (const juce::File& folder)> act;
    std::vector<Call> expected; // calls for the files named in it, in order
};
} // namespace

TEST (FileSystemWatcher, ReportsEachKindOfChangeOnTheMessageThread)
{
    const auto noPreparation = [] (const juce::File&) {};
    // ASSERT_TRUE leaves only the lambda here, so a failed preparation is recorded while the
    // scenario still runs on.
    const auto makeA = [] (const juce::File& folder) { ASSERT_TRUE (folder.getChildFile ("a.txt").replaceWithText ("old")); };

    const std::vector<Scenario> scenarios {
        { "create an empty file", noPreparation, [] (const juce::File& f) { f.getChildFile ("a.txt").create(); }, { { "a.txt", FileSystemWatcher::fileCreated } } },
        { "create and write a file", noPreparation, [] (const juce::File& f) { juce::FileOutputStream (f.getChildFile ("a.txt")).writeText ("new", false, false, nullptr); }, { { "a.txt", FileSystemWatcher::fileCreated } } },
        { "append to a file", makeA, [] (const juce::File& f) { f.getChildFile ("a.txt").appendText ("more"); }, { { "a.txt", FileSystemWatcher::fileUpdated } } },
        { "delete a file", makeA, [] (const juce::File& f) { f.getChildFile ("a.txt").deleteFile(); }, { { "a.txt", FileSystemWatcher::fileDeleted } } },
        { "rename a file", makeA, [] (const juce::File& f) { f.getChildFile ("a.txt").moveFileTo (f.getChildFile ("b.txt")); }, { { "a.txt", FileSystemWatcher::fileRenamedOldName }, { "b.txt", FileSystemWatcher::fileRenamedNewName } } },
        { "replace a file through a temporary file", makeA, [] (const juce::File& f) {
             // The temporary file lies beside its target, so the last step is a rename within the
             // watched folder. Only the new-name half concerns a.txt; the old name is the
             // temporary file's, which the row does not list and the test does not compare.
             juce::TemporaryFile temporary (f.getChildFile ("a.txt"));
             temporary.getFile().replaceWithText ("replaced");
             temporary.overwriteTargetFileWithTemporary();
         },
          { { "a.txt", FileSystemWatcher::fileRenamedNewName } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.what);
        // Folder, listener and watcher are new for each row, so that no call of one row can leak
        // into the next.
        lyrax::test::ScopedTemporaryFolder folder;
        // Done before the watch, or the creation of a.txt would be among the calls compared.
        scenario.prepare (folder.get());

        RecordingListener listener;
        FileSystemWatcher watcher;
        watcher.coalesceEvents (100);
        watcher.addListener (&listener);
        ASSERT_TRUE (watcher.watchFolder (folder.get()).wasOk());
        EXPECT_EQ (watcher.getWatchedFolder(), folder.get());

        scenario.act (folder.get());
        ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.folderCalls > 0; }));
        settle();

        // Collects the calls by expected name and keeps each distinct call once. A rename passes
        // even if b.txt is reported before a.txt, and so does a fileUpdated that arrives twice; a
        // fileUpdated after the fileCreated of a new file does not, because it is a second kind of
        // call for that name.
        std::vector<Call> seen;
        for (const auto& [name, event] : scenario.expected)
            for (const auto& call : listener.callsFor (name))
                if (std::find (seen.begin(), seen.end(), call) == seen.end())
                    seen.push_back (call);
        EXPECT_EQ (seen, scenario.expected);

        EXPECT_TRUE (listener.onMessageThread);
        for (const auto& reported : listener.folders)
            EXPECT_EQ (reported, folder.get());
    }
}

// One file per step, so that every step is one batch: the windows of two files open
// when their first events are read, a moment apart, and may close in different batches.
// The window is wide enough that a loaded machine still writes each burst inside it.
TEST (FileSystemWatcher, CoalescesTheChangesOfOneFileWithinTheWindowIntoOneCall)
{
    constexpr int window = 500;
    lyrax::test::ScopedTemporaryFolder folder;
    const auto a = folder.getChildFile ("a.txt");
    const auto b = folder.getChildFile ("b.txt");
    // The file exists before the watch starts, so that its burst counts as updates and not as a
    // creation.
    ASSERT_TRUE (a.replaceWithText ("start"));

    RecordingListener listener;
    FileSystemWatcher watcher;
    watcher.coalesceEvents (window);
    watcher.addListener (&listener);
    ASSERT_TRUE (watcher.watchFolder (folder.get()).wasOk());

    // Writes to an existing file: one call of the last kind, one folder call.
    for (int i = 0; i < 5; ++i)
        a.appendText ("x");
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.folderCalls == 1; }));
    // 500 + 200 = 700 ms, a full window and a margin, so that a second call for the same burst
    // would show in the counts below.
    lyrax::test::pumpMessages (window + 200);
    EXPECT_EQ (listener.calls, (std::vector<Call> { { "a.txt", FileSystemWatcher::fileUpdated } }));
    EXPECT_EQ (listener.folderCalls, 1);

    // A file created and written: the writes belong to its creation.
    for (int i = 0; i < 5; ++i)
        b.appendText ("y");
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.folderCalls == 2; }));
    lyrax::test::pumpMessages (window + 200);
    // The first append creates b.txt and the other four write to it, yet only the creation may be
    // reported.
    EXPECT_EQ (listener.callsFor ("b.txt"), (std::vector<Call> { { "b.txt", FileSystemWatcher::fileCreated } }));
    EXPECT_EQ (listener.folderCalls, 2);

    // A change after the window is reported again.
    a.appendText ("z");
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.folderCalls == 3; }));
    // The record now holds a.txt updated, b.txt created and a.txt updated: two calls for a.txt,
    // three in all.
    EXPECT_EQ (listener.callsFor ("a.txt").size(), 2u);
    EXPECT_EQ (listener.calls.size(), 3u);
}

TEST (FileSystemWatcher, DeliversNothingAfterItStopsOrIsDestroyed)
{
    lyrax::test::ScopedTemporaryFolder folder;
    // Declared outside the block, so that it outlives the watcher and can record a call that comes
    // too late.
    RecordingListener listener;

    {
        FileSystemWatcher watcher;
        watcher.coalesceEvents (100);
        watcher.addListener (&listener);
        ASSERT_TRUE (watcher.watchFolder (folder.get()).wasOk());

        folder.getChildFile ("a.txt").replaceWithText ("pending");
        lyrax::test::pumpMessages (20); // the change is seen but its window has not closed
        watcher.stopWatching();
        EXPECT_EQ (watcher.getWatchedFolder(), juce::File());

        folder.getChildFile ("b.txt").replaceWithText ("unwatched");
        settle();
        // Covers both files: a.txt, whose window was still open at the stop, and b.txt, written
        // after it.
        EXPECT_TRUE (listener.calls.empty());

        // Watching again starts afresh.
        ASSERT_TRUE (watcher.watchFolder (folder.get()).wasOk());
        folder.getChildFile ("c.txt").replaceWithText ("watched");
        ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return ! listener.calls.empty(); }));
        // Lets the remaining calls for c.txt arrive before the record is cleared; a late one would
        // otherwise look like a call after destruction.
        settle();
        listener.calls.clear();

        folder.getChildFile ("d.txt").replaceWithText ("pending at destruction");
        lyrax::test::pumpMessages (20);
    }

    settle();
    EXPECT_TRUE (listener.calls.empty());
}

TEST (FileSystemWatcher, RefusesAFolderThatDoesNotExist)
{
    lyrax::test::ScopedTemporaryFolder folder;
    FileSystemWatcher watcher;

    ASSERT_TRUE (folder.getChildFile ("plain.txt").replaceWithText ("not a folder"));

    for (const auto& target : { folder.getChildFile ("missing"), folder.getChildFile ("plain.txt") })
    {
        const auto result = watcher.watchFolder (target);
        EXPECT_TRUE (result.failed());
        // Only the start of the message is fixed; the reason after the colon is left open.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Cannot watch the folder " + target.getFullPathName() + ": "))
            << result.getErrorMessage();
        EXPECT_EQ (watcher.getWatchedFolder(), juce::File());
    }
}
