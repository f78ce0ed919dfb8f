/*
 * Checks the transport trace from outside: a test starts a trace on a dummy address, feeds it
 * record calls, destroys it and then parses the JSON lines it left in the diagnostics folder. Of
 * the record calls, just the binding writes a line at once; the others change counters and last
 * values that show up in the next line, so many tests read their results from "bound" or
 * "destroyed". The environment variable and the folder are shared by the whole process, which is
 * why the fixture resets both before a test. The periodic line needs a running message loop, so
 * those tests pump messages.
 */
#include "plugin/AraTransportDiagnostics.h"

#include "tests/model/ScopedLogCapture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <unistd.h>

namespace
{
using lyrax::AraTransportDiagnostics;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// Sets or clears the switch variable for the lifetime of the object.
class ScopedEnvironmentSwitch
{
public:
    // The last argument of setenv makes it overwrite, so a value that is already set does not
    // survive. A null pointer means "unset", which is a different case from the empty string.
    explicit ScopedEnvironmentSwitch (const char* value)
    {
        if (value != nullptr)
            setenv (AraTransportDiagnostics::environmentVariable, value, 1);
        else
            unsetenv (AraTransportDiagnostics::environmentVariable);
    }

    // Leaves the variable unset and does not bring back an earlier value, so these objects must
    // not be nested.
    ~ScopedEnvironmentSwitch() { unsetenv (AraTransportDiagnostics::environmentVariable); }
};

// Builds the form in which the trace writes addresses: "0x" and hexadecimal digits without
// padding. A null pointer therefore reads "0x0", which differs from the "unbound" of an instance
// that has had no binding.
juce::String hexIdentityOf (const void* object)
{
    return "0x" + juce::String::toHexString (static_cast<juce::pointer_sized_int> (reinterpret_cast<std::uintptr_t> (object)));
}

class AraTransportDiagnosticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A value inherited from the shell that runs the tests would otherwise decide the cases
        // that expect the switch to be off.
        unsetenv (AraTransportDiagnostics::environmentVariable);
        // Trace files left by an earlier run would break the checks for exactly one file.
        AraTransportDiagnostics::diagnosticsFolder().deleteRecursively();
    }

    void TearDown() override { AraTransportDiagnostics::diagnosticsFolder().deleteRecursively(); }

    static juce::Array<juce::File> traceFiles()
    {
        return AraTransportDiagnostics::diagnosticsFolder().findChildFiles (juce::File::findFiles, false,
                                                                            "ara-transport-*.jsonl");
    }

    // The lines of the one trace file, parsed.
    static juce::Array<juce::var> traceLines()
    {
        // A failed count is reported with EXPECT and not ASSERT, because ASSERT needs a function
        // that returns void. The caller then gets an empty array. The tests that poll this
        // function also rely on it: the file has to exist from the first poll on, or that poll
        // already fails the test.
        const auto files = traceFiles();
        EXPECT_EQ (files.size(), 1);
        juce::Array<juce::var> lines;
        if (files.size() != 1)
            return lines;

        juce::StringArray texts;
        texts.addLines (files[0].loadFileAsString());
        // Blank lines must go before parsing, or the line break after the last event could count
        // as another event.
        texts.removeEmptyStrings();
        // Each line is a JSON document of its own, so the file as a whole would not parse. A
        // malformed line becomes a void value and fails the checks on its fields.
        for (const auto& text : texts)
            lines.add (juce::JSON::parse (text));
        return lines;
    }

    // Lends its address as the identity of the processor; the trace is handed a pointer and no
    // real processor is needed.
    int dummyProcessor = 0;
};

TEST_F (AraTransportDiagnosticsTest, IsSwitchedOnOnlyByExactlyOneOrByAMarkerFile)
{
    const auto marker = AraTransportDiagnostics::diagnosticsFolder().getChildFile (AraTransportDiagnostics::markerFileName);

    // One row: the value of the variable, what lies at the marker's path, and whether the trace
    // should then be on.
    struct Case
    {
        const char* environment;
        enum
        {
            none,
            file,
            folder
        } marker;
        bool expected;
    };

    // The variable counts just as the exact text "1", so "01" and "1 " with its trailing space
    // leave the trace off although both would convert to the number 1. A marker file switches it
    // on by itself, even against "0". A folder of the marker's name does not count.
    const Case cases[] = {
        { nullptr, Case::none, false },
        { "1", Case::none, true },
        { "true", Case::none, false },
        { "01", Case::none, false },
        { "1 ", Case::none, false },
        { "", Case::none, false },
        { "1", Case::file, true },
        { nullptr, Case::file, true },
        { "0", Case::file, true },
        { nullptr, Case::folder, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.environment != nullptr ? c.environment : "(unset)") + " marker "
                      + juce::String (static_cast<int> (c.marker)));
        // The marker of the previous row has to go first, since it would keep the trace on for the
        // rows after it.
        AraTransportDiagnostics::diagnosticsFolder().deleteRecursively();
        if (c.marker == Case::file)
        {
            ASSERT_TRUE (marker.create());
        }
        if (c.marker == Case::folder)
        {
            ASSERT_TRUE (marker.createDirectory());
        }

        // Lives to the end of this pass of the loop, so the variable is unset again before the
        // next row sets its own.
        const ScopedEnvironmentSwitch environment (c.environment);
        EXPECT_EQ (AraTransportDiagnostics::isSwitchedOn(), c.expected);
    }
}

// Before start() the record calls must be harmless, and the destructor must not write its
// "destroyed" line either. That is why the folder is examined after the scope has ended.
TEST_F (AraTransportDiagnosticsTest, AnUnstartedTraceWritesNothing)
{
    {
        AraTransportDiagnostics trace;
        EXPECT_FALSE (trace.isOn());
        trace.recordBlock (false, juce::nullopt, false, 64);
        trace.recordPrepare (48000.0, 64);
        trace.recordBinding (&dummyProcessor, true, true, true, juce::AudioProcessor::wrapperType_VST3);
    }
    EXPECT_TRUE (traceFiles().isEmpty());
}

TEST_F (AraTransportDiagnosticsTest, TheFirstLineDescribesTheUnboundInstance)
{
    {
        AraTransportDiagnostics trace;
        trace.start (&dummyProcessor);
        EXPECT_TRUE (trace.isOn());
    }

    const auto files = traceFiles();
    ASSERT_EQ (files.size(), 1);
    // The name holds the process number and then a part that differs between traces, so several
    // instances in one process, or several processes, can share the folder.
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("ara-transport-" + juce::String (getpid()) + "-*.jsonl", false));
    const auto randomPart = files[0].getFileNameWithoutExtension().fromLastOccurrenceOf ("-", false, false);
    EXPECT_EQ (randomPart.length(), 32);
    EXPECT_TRUE (randomPart.containsOnly ("0123456789abcdef"));

    // The raw text is kept next to the parsed value because the last check of this test looks at
    // the spacing, which parsing throws away.
    const auto firstLineText = files[0].loadFileAsString().upToFirstOccurrenceOf ("\n", false, false);
    const auto line = juce::JSON::parse (firstLineText);
    auto* object = line.getDynamicObject();
    ASSERT_NE (object, nullptr);

    // The comparison includes the order: the parsed object keeps its properties as they stood in
    // the text. Adding, removing or moving a field in the trace means changing this list too.
    const juce::StringArray expectedKeys {
        "event", "traceSchema", "build", "process", "timestamp", "instance", "document", "product", "version",
        "wrapper", "host", "araBound", "playbackRenderer", "editorRenderer", "editorView", "blocks",
        "blocksSincePrevious", "prepares", "releases", "missingPlayheadBlocks", "missingPositionBlocks",
        "playingBlocks", "nonRealtimeBlocks", "samplePosition", "displayQueries", "editorOpens", "editorCloses",
        "editorOpen", "hasPlayhead", "hasPosition", "hasSeconds", "hasSamples", "playing", "recording", "looping",
        "nonRealtime", "displayHostOverride", "displayDocumentFallback", "blockSize", "samplesInBlock", "seconds",
        "sampleRate", "displaySeconds"
    };
    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys, expectedKeys);

    EXPECT_EQ (line["event"].toString(), "created");
    EXPECT_EQ (static_cast<int> (line["traceSchema"]), 1);
    EXPECT_EQ (static_cast<int> (line["process"]), static_cast<int> (getpid()));
    EXPECT_EQ (line["instance"].toString(),
               hexIdentityOf (&dummyProcessor));
    // Until a binding is recorded, the document and the wrapper carry words of their own, not a
    // null address or the name of the undefined wrapper type.
    EXPECT_EQ (line["document"].toString(), "unbound");
    EXPECT_EQ (line["wrapper"].toString(), "unspecified");
    EXPECT_EQ (line["product"].toString(), "Lyrax Dizud");
    EXPECT_EQ (line["version"].toString(), "1.0.00");
    EXPECT_FALSE (static_cast<bool> (line["araBound"]));
    EXPECT_EQ (static_cast<int> (line["blocks"]), 0);
    const auto build = line["build"].toString().toStdString();
    // This is the shape of the compiler's __DATE__ and __TIME__ joined by a space. A day below 10
    // is padded with a space, hence the blank allowed as its first character.
    EXPECT_TRUE (std::regex_match (build, std::regex ("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"))) << build;

    const auto timestamp = line["timestamp"].toString().toStdString();
    // Local time with milliseconds, followed by its offset from UTC as "Z" or as signed hours and
    // minutes with a colon.
    EXPECT_TRUE (std::regex_match (timestamp, std::regex ("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"
                                                          "(Z|[+-][0-9]{2}:[0-9]{2})")))
        << timestamp;
    // Pins the layout for readers that search the text without parsing it: the event comes first,
    // with one space after colons and commas.
    EXPECT_TRUE (firstLineText.startsWith ("{\"event\": \"created\", \"traceSchema\": 1,")) << firstLineText;
}

// Three blocks come before the binding and two after it. The totals run on from 3 to 5, while
// blocksSincePrevious starts again at each line and so reads 3 and then 2.
TEST_F (AraTransportDiagnosticsTest, CountsBlocksSinceThePreviousLineOfAnyEvent)
{
    {
        AraTransportDiagnostics trace;
        trace.start (&dummyProcessor);

        PositionInfo playing;
        playing.setIsPlaying (true);
        playing.setTimeInSeconds (2.5);
        // 2.5 seconds at 44100 samples per second.
        playing.setTimeInSamples (110250);
        PositionInfo stopped;
        stopped.setTimeInSeconds (1.0);

        trace.recordBlock (true, playing, false, 512);
        trace.recordBlock (true, stopped, true, 256);
        trace.recordBlock (false, juce::nullopt, false, 128); // no play head: no position either
        // A null document still counts as a binding: the line has araBound true and the document
        // "0x0".
        trace.recordBinding (nullptr, false, false, false, juce::AudioProcessor::wrapperType_AudioUnit);

        // A play head that gives no position adds to missingPositionBlocks alone. With the third
        // block, which lacked both, that makes 2 missing positions but 1 missing play head.
        trace.recordBlock (true, juce::nullopt, false, 64);
        trace.recordBlock (true, playing, false, 32);
    }

    const auto lines = traceLines();
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[1]["event"].toString(), "bound");
    EXPECT_EQ (lines[2]["event"].toString(), "destroyed");

    const auto& bound = lines[1];
    EXPECT_EQ (static_cast<int> (bound["blocks"]), 3);
    EXPECT_EQ (static_cast<int> (bound["blocksSincePrevious"]), 3);
    EXPECT_EQ (static_cast<int> (bound["missingPlayheadBlocks"]), 1);
    EXPECT_EQ (static_cast<int> (bound["missingPositionBlocks"]), 1);
    EXPECT_EQ (static_cast<int> (bound["playingBlocks"]), 1);
    EXPECT_EQ (static_cast<int> (bound["nonRealtimeBlocks"]), 1);
    // The flags and values describe the latest block, here the third, while the counters cover the
    // blocks so far. The 1.0 seconds of the second block must not linger, so seconds is back at 0.
    EXPECT_FALSE (static_cast<bool> (bound["hasPlayhead"]));
    EXPECT_FALSE (static_cast<bool> (bound["hasPosition"]));
    EXPECT_FALSE (static_cast<bool> (bound["hasSeconds"]));
    EXPECT_EQ (static_cast<double> (bound["seconds"]), 0.0);
    EXPECT_EQ (static_cast<int> (bound["samplesInBlock"]), 128);
    EXPECT_EQ (bound["document"].toString(), "0x0");
    EXPECT_EQ (bound["wrapper"].toString(), "AU");
    EXPECT_TRUE (static_cast<bool> (bound["araBound"]));

    const auto& destroyed = lines[2];
    EXPECT_EQ (static_cast<int> (destroyed["blocks"]), 5);
    EXPECT_EQ (static_cast<int> (destroyed["blocksSincePrevious"]), 2);
    EXPECT_EQ (static_cast<int> (destroyed["missingPositionBlocks"]), 2);
    EXPECT_EQ (static_cast<int> (destroyed["missingPlayheadBlocks"]), 1);
    EXPECT_EQ (static_cast<int> (destroyed["playingBlocks"]), 2);
    // The fifth block had a full position again, so its 2.5 seconds and 110250 samples replace the
    // empty values of the fourth.
    EXPECT_TRUE (static_cast<bool> (destroyed["hasSeconds"]));
    EXPECT_TRUE (static_cast<bool> (destroyed["hasSamples"]));
    EXPECT_EQ (static_cast<double> (destroyed["seconds"]), 2.5);
    EXPECT_EQ (static_cast<juce::int64> (destroyed["samplePosition"]), 110250);
}

// Nothing but the binding writes a line here, so there are three: "created", "bound" and
// "destroyed". The calls before the binding are told apart by giving differing values to repeated
// calls, which shows that the last one wins.
TEST_F (AraTransportDiagnosticsTest, RecordsBindingEditorAndDisplayQueries)
{
    int documentController = 0;
    {
        AraTransportDiagnostics trace;
        trace.start (&dummyProcessor);
        trace.recordPrepare (48000.0, 256);
        trace.recordPrepare (44100.0, 512);
        // A release is counted but does not clear the rate and block size of the last prepare, so
        // 44100 and 512 still appear below.
        trace.recordRelease();
        trace.recordEditorOpened();
        trace.recordEditorClosed();
        // Two opens against one close leave the editor open when the binding is written.
        trace.recordEditorOpened();
        trace.recordDisplayQuery (4.25, true, false);
        trace.recordDisplayQuery (5.5, false, true);
        // The first of the three roles differs from the others, so a mix-up with the fields after
        // it would show.
        trace.recordBinding (&documentController, false, true, true, juce::AudioProcessor::wrapperType_VST3);
    }

    const auto lines = traceLines();
    ASSERT_EQ (lines.size(), 3);
    const auto& bound = lines[1];
    EXPECT_EQ (bound["document"].toString(),
               hexIdentityOf (&documentController));
    EXPECT_FALSE (static_cast<bool> (bound["playbackRenderer"]));
    EXPECT_TRUE (static_cast<bool> (bound["editorRenderer"]));
    EXPECT_TRUE (static_cast<bool> (bound["editorView"]));
    EXPECT_EQ (bound["wrapper"].toString(), "VST3");
    EXPECT_EQ (static_cast<int> (bound["prepares"]), 2);
    EXPECT_EQ (static_cast<int> (bound["releases"]), 1);
    EXPECT_EQ (static_cast<double> (bound["sampleRate"]), 44100.0);
    EXPECT_EQ (static_cast<int> (bound["blockSize"]), 512);
    EXPECT_EQ (static_cast<int> (bound["editorOpens"]), 2);
    EXPECT_EQ (static_cast<int> (bound["editorCloses"]), 1);
    EXPECT_TRUE (static_cast<bool> (bound["editorOpen"]));
    EXPECT_EQ (static_cast<int> (bound["displayQueries"]), 2);
    EXPECT_EQ (static_cast<double> (bound["displaySeconds"]), 5.5);
    EXPECT_FALSE (static_cast<bool> (bound["displayHostOverride"]));
    EXPECT_TRUE (static_cast<bool> (bound["displayDocumentFallback"]));
}

// JSON has no literals for infinity or NaN, and writing them as bare words would make the whole
// line unreadable. They are written as strings instead.
TEST_F (AraTransportDiagnosticsTest, WritesNonFiniteNumbersAsText)
{
    {
        AraTransportDiagnostics trace;
        trace.start (&dummyProcessor);
        trace.recordPrepare (std::numeric_limits<double>::infinity(), 64);
        trace.recordDisplayQuery (-std::numeric_limits<double>::infinity(), false, false);
        PositionInfo position;
        position.setTimeInSeconds (std::nan (""));
        trace.recordBlock (true, position, false, 64);
    }

    const auto lines = traceLines();
    ASSERT_EQ (lines.size(), 2);
    // The type has to be checked as well, because toString() would also turn a number into text.
    EXPECT_TRUE (lines[1]["sampleRate"].isString());
    EXPECT_EQ (lines[1]["sampleRate"].toString(), "inf");
    EXPECT_EQ (lines[1]["displaySeconds"].toString(), "-inf");
    EXPECT_EQ (lines[1]["seconds"].toString(), "nan");
}

// The names come from a static function, so this test needs neither the fixture nor a trace file.
TEST (AraTransportDiagnosticsNames, NamesEveryWrapperType)
{
    using P = juce::AudioProcessor;
    const std::pair<P::WrapperType, const char*> cases[] = {
        { P::wrapperType_Undefined, "Undefined" },
        { P::wrapperType_VST, "VST" },
        { P::wrapperType_VST3, "VST3" },
        { P::wrapperType_AudioUnit, "AU" },
        { P::wrapperType_AudioUnitv3, "AUv3" },
        { P::wrapperType_AAX, "AAX" },
        { P::wrapperType_Standalone, "Standalone" },
        { P::wrapperType_Unity, "Unity" },
        { P::wrapperType_LV2, "LV2" },
        // No wrapper has this value; the enumeration holds 0 to 15 (its enumerators need
        // four bits), and a value beyond would be undefined.
        { static_cast<P::WrapperType> (15), "" },
    };

    for (const auto& [type, name] : cases)
        EXPECT_EQ (AraTransportDiagnostics::wrapperTypeName (type), name);
}

TEST_F (AraTransportDiagnosticsTest, WritesASnapshotEverySecondAndNothingAfterDestroyed)
{
    // Held by pointer so that the trace can be destroyed in the middle of the test.
    auto trace = std::make_unique<AraTransportDiagnostics>();
    trace->start (&dummyProcessor);

    // Two lines mean "created" and the first snapshot. They are read while the trace is still
    // alive, so a line must reach the file when it is written and not when the trace ends. The
    // wait gives up after 5000 ms.
    ASSERT_TRUE (lyrax::test::pumpUntil ([this] { return traceLines().size() >= 2; }, 5000));
    trace.reset();

    // Had the periodic line stayed scheduled, it would come within this time.
    lyrax::test::pumpMessages (AraTransportDiagnostics::snapshotIntervalMilliseconds + 300);

    const auto lines = traceLines();
    // A slow machine may fit in more than one snapshot, so the count has a lower bound only and
    // the loop checks whatever lies between the first and last lines.
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0]["event"].toString(), "created");
    for (int i = 1; i < lines.size() - 1; ++i)
        EXPECT_EQ (lines[i]["event"].toString(), "snapshot");
    EXPECT_EQ (lines.getLast()["event"].toString(), "destroyed");
}

// Hosts destroy processors on their own threads while the message thread runs timers:
// the periodic line is stopped with the trace, and nothing follows "destroyed".
TEST_F (AraTransportDiagnosticsTest, ATraceDestroyedOnTheHostsThreadStopsItsPeriodicLine)
{
    auto trace = std::make_unique<AraTransportDiagnostics>();
    trace->start (&dummyProcessor);
    ASSERT_TRUE (lyrax::test::pumpUntil ([this] { return traceLines().size() >= 2; }, 5000));

    // Written on the host thread and read by the polling test thread, hence atomic.
    std::atomic<bool> destroyed { false };
    std::thread host ([&] {
        trace.reset();
        destroyed = true;
    });
    // This thread keeps handling messages until the other one is done. Joining at once would block
    // it, and a destructor that waits for the message thread could then never finish.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return destroyed.load(); }, 5000));
    host.join();
    lyrax::test::pumpMessages (AraTransportDiagnostics::snapshotIntervalMilliseconds + 300);

    const auto lines = traceLines();
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines.getLast()["event"].toString(), "destroyed");
    for (int i = 1; i < lines.size() - 1; ++i)
        EXPECT_EQ (lines[i]["event"].toString(), "snapshot");
}

// The trace counts as on even though it has no file. Starting, binding and destroying would each
// write a line, yet together they must produce one report.
TEST_F (AraTransportDiagnosticsTest, AFileThatCannotBeOpenedIsReportedOnceAndTheTraceStaysSilent)
{
    // A file where the folder should be makes the trace file impossible to open.
    const auto folder = AraTransportDiagnostics::diagnosticsFolder();
    // The parent folder may not exist yet, and the blocking file could not be written without it.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    // Must be in place before start(), or a report made there would be missed.
    lyrax::test::ScopedLogCapture log;
    {
        AraTransportDiagnostics trace;
        trace.start (&dummyProcessor);
        EXPECT_TRUE (trace.isOn());
        trace.recordBinding (nullptr, false, false, false, juce::AudioProcessor::wrapperType_VST3);
    }

    const auto reports = log.lines();
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith ("ARA transport diagnostics: cannot open " + folder.getFullPathName() + "/ara-transport-"));
    // The failed attempt must leave the obstacle as it was and not replace it with a folder.
    EXPECT_TRUE (folder.existsAsFile());
    folder.deleteFile();
}
} // namespace
