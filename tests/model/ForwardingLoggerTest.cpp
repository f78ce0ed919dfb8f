/*
 * Checks how lyrax::ForwardingLogger spreads one message over the log files registered with it and
 * the logger it was built in front of. A RecordingLogger stands in for that earlier logger, while
 * linesOf reads back what the juce::FileLogger objects left on disk. The remaining tests cover the
 * fallback to standard error, the single shared instance behind installed(), and files that leave
 * and are destroyed while other threads are writing.
 */
#include "model/ForwardingLogger.h"

#include "tests/model/ScopedLogCapture.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Records what reaches it as the logger installed before the forwarding one.
class RecordingLogger : public juce::Logger
{
public:
    juce::StringArray lines;

protected:
    void logMessage (const juce::String& message) override { lines.add (message); }
};

juce::StringArray linesOf (const juce::File& file)
{
    return juce::StringArray::fromLines (file.loadFileAsString());
}
} // namespace

TEST (ForwardingLogger, WritesEachMessageToEveryOpenLogFileAndToTheEarlierLogger)
{
    // Declared first so that it is destroyed last, after the file loggers whose files lie in it.
    lyrax::test::ScopedTemporaryFolder folder;
    RecordingLogger earlier;
    lyrax::ForwardingLogger forwarding (&earlier);
    juce::FileLogger first (folder.getChildFile ("first.txt"), "first", 0);
    juce::FileLogger second (folder.getChildFile ("second.txt"), "second", 0);

    forwarding.logMessage ("before any file");
    forwarding.addLogFile (first);
    forwarding.addLogFile (second);
    forwarding.addLogFile (second); // joining twice writes once
    forwarding.logMessage ("to both");
    forwarding.removeLogFile (first);
    forwarding.logMessage ("to the second");

    EXPECT_EQ (earlier.lines, juce::StringArray ({ "before any file", "to both", "to the second" }));

    // A juce::FileLogger also writes its welcome text, so these checks look for single lines
    // rather than compare whole files.
    const auto firstLines = linesOf (first.getLogFile());
    EXPECT_TRUE (firstLines.contains ("to both"));
    EXPECT_FALSE (firstLines.contains ("to the second"));
    EXPECT_FALSE (firstLines.contains ("before any file"));

    const auto secondLines = linesOf (second.getLogFile());
    // Counting, unlike contains, would show a second copy caused by the double addLogFile.
    EXPECT_EQ (std::count (secondLines.begin(), secondLines.end(), "to both"), 1);
    EXPECT_TRUE (secondLines.contains ("to the second"));
}

TEST (ForwardingLogger, WithNoFileAndNoEarlierLoggerWritesToStandardError)
{
    lyrax::ForwardingLogger forwarding (nullptr);

    ::testing::internal::CaptureStderr();
    forwarding.logMessage ("nowhere else to go");
    const auto errorOutput = ::testing::internal::GetCapturedStderr();

    EXPECT_NE (errorOutput.find ("nowhere else to go"), std::string::npos);
}

TEST (ForwardingLogger, IsInstalledOnceInFrontOfTheLoggerCurrentThen)
{
    auto& installed = lyrax::ForwardingLogger::installed();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &installed);

    {
        lyrax::test::ScopedLogCapture capture; // another logger takes over for a while
        EXPECT_EQ (&lyrax::ForwardingLogger::installed(), &installed);
        EXPECT_EQ (juce::Logger::getCurrentLogger(), &capture) << "asking again installs nothing";
    }
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &installed);
}

TEST (ForwardingLogger, FilesMayLeaveAndBeDeletedWhileOtherThreadsWrite)
{
    lyrax::test::ScopedTemporaryFolder folder;
    lyrax::ForwardingLogger forwarding (nullptr);
    juce::FileLogger steady (folder.getChildFile ("steady.txt"), "steady", 0);
    // Stays registered throughout, so it collects output from all three writers whatever happens
    // to the passing file.
    forwarding.addLogFile (steady);

    std::atomic<bool> stop { false };
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back ([&forwarding, &stop, t] {
            for (int i = 0; ! stop; ++i)
                forwarding.logMessage ("writer " + juce::String (t) + " message " + juce::String (i));
        });

    for (int round = 0; round < 50; ++round)
    {
        // A size limit of 0 makes juce::FileLogger delete an existing file first, so each round
        // starts passing.txt afresh.
        auto passing = std::make_unique<juce::FileLogger> (folder.getChildFile ("passing.txt"), "passing", 0);
        forwarding.addLogFile (*passing);
        juce::Thread::sleep (1);
        // Must wait for writers already using the file, since the logger is freed straight after.
        forwarding.removeLogFile (*passing);
        passing.reset(); // no writer may still be inside it
    }

    stop = true;
    // The writers hold references to locals, and destroying a std::thread that is still joinable
    // ends the program.
    for (auto& writer : writers)
        writer.join();

    // Every line the writers left is whole.
    const auto lines = linesOf (steady.getLogFile());
    ASSERT_GT (lines.size(), 50);
    for (const auto& line : lines)
    {
        // Skips the welcome text, which no writer produced.
        if (line.startsWith ("writer "))
        {
            // The ? stands for the one-digit thread number, as in "writer 2 message 17".
            EXPECT_TRUE (line.matchesWildcard ("writer ? message *", false)) << line;
        }
    }
}
