/*
 * Runs LyraxLogFile against the real log folder and checks the header it writes, how it names its
 * file, which messages reach it and which files closing it deletes. open() creates the file and
 * joins it to the global logger; close() leaves the logger, forgets the file and prunes the folder
 * to the most recently modified files. Because the folder is shared, the fixture deletes it before
 * and after each test, so anything in it during a test came from that test.
 */
#include "model/LyraxLogFile.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
class LyraxLogFileTest : public ::testing::Test
{
protected:
    void SetUp() override { LyraxLogFile::logFolder().deleteRecursively(); }
    void TearDown() override { LyraxLogFile::logFolder().deleteRecursively(); }

    static juce::StringArray namesInLogFolder()
    {
        juce::StringArray names;
        for (const auto& file : LyraxLogFile::logFolder().findChildFiles (juce::File::findFiles, false, "*"))
            names.add (file.getFileName());
        // Sorting makes two listings comparable, as the file system may return names in any order.
        names.sort (false);
        return names;
    }

    // Makes `count` files in the log folder, modified one minute apart, "old-00" the oldest.
    static void makeOldFiles (int count)
    {
        // Starting 30 days back keeps these files older than a log opened by the test, even with a
        // minute added for each.
        const auto start = juce::Time::getCurrentTime() - juce::RelativeTime::days (30);
        for (int i = 0; i < count; ++i)
        {
            const auto file = LyraxLogFile::logFolder().getChildFile ("old-" + juce::String (i).paddedLeft ('0', 2) + ".txt");
            // A failed ASSERT leaves only this helper; the calling test carries on.
            ASSERT_TRUE (file.create().wasOk());
            // Files created in quick succession could share a modification time, so the order is
            // set explicitly.
            ASSERT_TRUE (file.setLastModificationTime (start + juce::RelativeTime::minutes (i)));
        }
    }
};
} // namespace

TEST_F (LyraxLogFileTest, StartsWithTheHeaderTheSystemReportAndTheHost)
{
    LyraxLogFile log;
    log.open();
    const auto file = log.getFile();

    EXPECT_EQ (file.getParentDirectory(), LyraxLogFile::logFolder());
    // The pattern has no room for a numbered suffix, which is right here because the folder was
    // emptied and the name is free.
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(),
                                   std::regex (R"(Lyrax Dizud_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt)")))
        << file.getFileName();

    const auto text = file.loadFileAsString();
    // The build date is the log file's own translation unit's: it may have been compiled on
    // another day than this test (or come from the compiler cache), so only its form is checked.
    EXPECT_TRUE (std::regex_search (text.toStdString(),
                                    std::regex (R"(^\r\n\*{58}\r\nLyrax Dizud 1\.0\.00  ---  Build date: [A-Z][a-z]{2} [ 1-3]\d \d{4}\r\nLog started: )")))
        << text;

    const auto lines = juce::StringArray::fromLines (text);
    const int osLine = lines.indexOf (juce::SystemStats::getOperatingSystemName());
    ASSERT_GE (osLine, 0) << text;
    EXPECT_TRUE (lines[osLine + 1].matchesWildcard ("CPU: *MHz  Cores: " + juce::String (juce::SystemStats::getNumCpus()) + "  *MB", false))
        << lines[osLine + 1];

    for (const auto* label : { "Device type:      ", "CPU vendor:       ", "CPU model:        ", "CPU has SSE:      ",
                               "CPU has SSE2:     ", "CPU has SSE3:     ", "CPU has SSSE3:    ", "CPU has SSE4.1:   ",
                               "CPU has SSE4.2:   ", "CPU has AVX2:     ", "CPU has Neon:     ", "User region:      ",
                               "User language:    ", "Display language: ", "File System roots: ", "Free space in home folder: " })
        EXPECT_TRUE (text.contains (juce::String ("\r\n") + label)) << label;

    // A single root "/" is what a Unix-like system reports, so this line ties the test to one.
    EXPECT_TRUE (text.contains ("\r\nFile System roots: /\r\n"));
    EXPECT_TRUE (text.contains ("\r\nDisplay 1 (main):\r\n  Total area: 0 0 ")) << "the test display";
    EXPECT_TRUE (text.contains ("\r\n  DPI: ") && text.contains ("\r\n  Scale: 1\r\n"));
    // The host line closes the header, and it reads Unknown because the test program is not a
    // recognised host.
    EXPECT_TRUE (text.endsWith ("Orientation: Upright\r\n\r\n\r\nHost DAW: Unknown\r\n")) << text;
}

TEST_F (LyraxLogFileTest, MessagesReachEveryOpenLogUntilItCloses)
{
    LyraxLogFile older;
    LyraxLogFile newer;
    older.open();
    newer.open();
    // Both paths are taken before closing, as getFile() returns an empty juce::File afterwards.
    const auto olderFile = older.getFile();
    const auto newerFile = newer.getFile();

    juce::Logger::writeToLog ("while both are open");
    older.close(); // the older state goes first: the newer one keeps logging
    juce::Logger::writeToLog ("after the older one closed");
    newer.close();
    juce::Logger::writeToLog ("after both closed");

    const auto olderLines = juce::StringArray::fromLines (olderFile.loadFileAsString());
    const auto newerLines = juce::StringArray::fromLines (newerFile.loadFileAsString());
    EXPECT_TRUE (olderLines.contains ("while both are open"));
    EXPECT_FALSE (olderLines.contains ("after the older one closed"));
    EXPECT_TRUE (newerLines.contains ("while both are open"));
    EXPECT_TRUE (newerLines.contains ("after the older one closed"));
    EXPECT_FALSE (newerLines.contains ("after both closed"));

    EXPECT_EQ (older.getFile(), juce::File());
}

TEST_F (LyraxLogFileTest, ALogOpenedInTheSameSecondAsAnotherGetsANumberedName)
{
    // The names of logs opened in the next few seconds are taken already, so the new log
    // must number its name whichever of those seconds it opens in.
    LyraxLogFile::logFolder().createDirectory();
    const auto now = juce::Time::getCurrentTime();
    juce::StringArray takenStems;
    for (int second = 0; second < 5; ++second)
    {
        // The same pattern the log uses for its own name; a mismatch in format would leave the
        // name free and fail the check for "(2)".
        const auto stamp = (now + juce::RelativeTime::seconds (second)).formatted ("%Y-%m-%d_%H-%M-%S");
        const auto stem = juce::String ("Lyrax Dizud_") + stamp;
        ASSERT_TRUE (LyraxLogFile::logFolder().getChildFile (stem + ".txt").create());
        takenStems.add (stem);
    }

    LyraxLogFile log;
    log.open();

    const auto name = log.getFile().getFileName();
    EXPECT_TRUE (name.endsWith ("(2).txt")) << name;
    // Removing the suffix must leave one of the five stems, so the number was added to the plain
    // time stamp and nothing else changed.
    EXPECT_TRUE (takenStems.contains (name.upToLastOccurrenceOf ("(2).txt", false, false))) << name;
}

TEST_F (LyraxLogFileTest, ClosingKeepsTheTenMostRecentlyModifiedFiles)
{
    struct Case
    {
        // The closing log counts towards the ten: 9 + 1 = 10 deletes nothing, 10 + 1 = 11 deletes
        // one and 12 + 1 = 13 deletes three, oldest first.
        int oldFiles; // besides the closing log itself
        juce::StringArray deleted;
    };
    const std::vector<Case> cases {
        { 9, {} },
        { 10, { "old-00.txt" } },
        { 12, { "old-00.txt", "old-01.txt", "old-02.txt" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.oldFiles);
        // The previous case leaves up to ten files behind, which would spoil the count of this
        // one.
        LyraxLogFile::logFolder().deleteRecursively();

        LyraxLogFile log;
        log.open();
        makeOldFiles (c.oldFiles);
        ASSERT_TRUE (LyraxLogFile::logFolder().getChildFile ("nested").createDirectory().wasOk()); // folders do not count
        // Taken while the log is open, so it includes the log's own name, which must still be
        // there after closing.
        const auto before = namesInLogFolder();
        log.close();

        auto expected = before;
        for (const auto& name : c.deleted)
            expected.removeString (name);
        EXPECT_EQ (namesInLogFolder(), expected);
    }
}

TEST_F (LyraxLogFileTest, PruningCountsEveryFileAndMayDeleteTheClosingLogItself)
{
    LyraxLogFile log;
    log.open();
    const auto own = log.getFile();
    // With the log itself and the two files below this makes 9 + 1 + 2 = 12, so closing has to
    // delete two.
    makeOldFiles (9);

    const auto hidden = LyraxLogFile::logFolder().getChildFile (".hidden");
    const auto notes = LyraxLogFile::logFolder().getChildFile ("notes.md");
    ASSERT_TRUE (hidden.replaceWithText ("hidden"));
    ASSERT_TRUE (notes.replaceWithText ("not a log"));
    // Dated before all the others, so the log's own file is the first to go and old-00.txt the
    // second.
    ASSERT_TRUE (own.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (365)));

    log.close();

    EXPECT_FALSE (own.exists()) << "its own file was the oldest";
    EXPECT_FALSE (LyraxLogFile::logFolder().getChildFile ("old-00.txt").exists());
    // Neither a hidden file nor another extension is skipped in the count; these two stay only
    // because they are recent.
    EXPECT_TRUE (hidden.exists());
    EXPECT_TRUE (notes.exists());
    // Eight old files, .hidden and notes.md make the ten.
    EXPECT_EQ (namesInLogFolder().size(), LyraxLogFile::filesKept);
}

TEST_F (LyraxLogFileTest, ALogFolderThatCannotBeMadeLeavesTheLogSilent)
{
    // The parent has to exist before a plain file can take the folder's place; SetUp has already
    // cleared that path.
    ASSERT_TRUE (LyraxLogFile::logFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (LyraxLogFile::logFolder().replaceWithText ("a file where the folder should be"));

    LyraxLogFile log;
    // Creating the folder fails here, and open, the write and close must all get through without a
    // file.
    log.open();
    juce::Logger::writeToLog ("goes nowhere but the earlier logger");
    log.close();

    // The obstructing file must not have been replaced by a folder.
    EXPECT_TRUE (LyraxLogFile::logFolder().existsAsFile());
    ASSERT_TRUE (LyraxLogFile::logFolder().deleteFile());
}
