/*
 * Runs the built command-line tool as a child process and checks what its user would see: the exit
 * code, the printed lines and the MIDI file. The tests pass their arguments through runTool;
 * checks for a refusal go through expectOneErrorLine, which also fixes the form of the message.
 * Exit code 2 stands for wrong usage, 1 for a refused input or output and 0 for a finished
 * transcription. Inputs are written into the fixture's temporary folder or come from the test
 * data.
 */
#include "tests/support/TestData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
/** The tool as the build made it: build/tools/lyrax-transcribe beside build/tests. */
juce::File toolExecutable()
{
    // getSiblingFile replaces the name of the folder that holds the test program, so the program
    // must sit directly in that folder. One level deeper and this path would miss the tool.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getSiblingFile ("tools")
        .getChildFile ("lyrax-transcribe");
}

struct ToolRun
{
    // Stays -1 when the tool could not be started, which matches none of the codes the tests
    // expect.
    int exitCode = -1;
    juce::StringArray lines; ///< standard output and error, line by line
};

ToolRun runTool (const juce::StringArray& arguments)
{
    // An array rather than one command string, so that a path with spaces stays one argument.
    juce::StringArray command { toolExecutable().getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "could not start " << command[0];
        return run;
    }

    // The output is read before the wait, so the tool cannot stall on a full pipe that nobody
    // empties. trimEnd drops the last newline; addLines would turn it into an extra empty line and
    // break the checks for exactly one line.
    run.lines.addLines (process.readAllProcessOutput().trimEnd());
    // The output has ended by now, so the time limit covers just the step from there to the tool's
    // exit. The exit code is read after it.
    process.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

using lyrax::test::exampleFile;
using Hit = lyrax::test::ExampleHit;

/** A WAV file of `numSamples` silent samples. */
void writeSilentWav (const juce::File& file, int numSamples)
{
    juce::WavAudioFormat wav;
    // The writer takes over the stream and completes the file when it is destroyed, so the file is
    // ready for the tool once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);

    if (numSamples > 0)
    {
        juce::AudioBuffer<float> silence (1, numSamples);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, numSamples);
    }
}

class TranscribeTool : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so a missing tool is
    // reported with its path and not as a row of odd exit codes.
    void SetUp() override { ASSERT_TRUE (toolExecutable().existsAsFile()) << toolExecutable().getFullPathName(); }

    /** Runs the tool and expects it to fail with exactly one line containing `expected`,
        leaving the output as it was. */
    void expectOneErrorLine (const juce::StringArray& arguments, const juce::String& expected)
    {
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 1) << arguments.joinIntoString (" ");
        // Fatal, because the checks below read lines[0]. It leaves just this helper; the calling
        // test goes on.
        ASSERT_EQ (run.lines.size(), 1) << run.lines.joinIntoString ("\n");
        EXPECT_TRUE (run.lines[0].startsWith ("lyrax-transcribe: ")) << run.lines[0];
        EXPECT_TRUE (run.lines[0].contains (expected)) << run.lines[0];
    }

    lyrax::test::ScopedTemporaryFolder folder;
};
} // namespace

TEST_F (TranscribeTool, ExplainsItsArguments)
{
    // None, one and three arguments lie on both sides of the two the tool takes. None of these
    // files exists, yet the code is 2 and not 1, so the arguments are counted before a file is
    // looked for.
    for (const auto& arguments : { juce::StringArray(), juce::StringArray { "only-one.wav" },
                                   juce::StringArray { "a.wav", "b.mid", "c" } })
    {
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 2);
        ASSERT_EQ (run.lines.size(), 1);
        EXPECT_TRUE (run.lines[0].startsWith ("usage: lyrax-transcribe ")) << run.lines[0];
    }
}

TEST_F (TranscribeTool, RejectsInputItCannotRead)
{
    const auto output = folder.getChildFile ("out.mid");

    expectOneErrorLine ({ folder.getChildFile ("missing.wav").getFullPathName(), output.getFullPathName() },
                        "no such file");

    const auto text = folder.getChildFile ("notes.wav");
    // The name says WAV and the content is plain text, so the refusal shows that the content is
    // what counts.
    ASSERT_TRUE (text.replaceWithText ("these are not samples"));
    expectOneErrorLine ({ text.getFullPathName(), output.getFullPathName() }, "not a WAV, AIFF or FLAC file");

    expectOneErrorLine ({ folder.get().getFullPathName(), output.getFullPathName() }, "no such file");

    const auto empty = folder.getChildFile ("empty.wav");
    writeSilentWav (empty, 0);
    expectOneErrorLine ({ empty.getFullPathName(), output.getFullPathName() }, "holds no audio");

    // Checked once at the end, since the refusals above share this output path.
    EXPECT_FALSE (output.exists());
}

// Found with hand-made damaged files: headers that promise a sample rate, channel count
// or length that would cost minutes and gigabytes. Refused in one line, or transcribed
// within the audio they really hold.
TEST_F (TranscribeTool, DamagedHeadersAreRefusedInOneLineOrBoundedByWhatTheFileHolds)
{
    const auto output = folder.getChildFile ("out.mid");
    const auto damaged = [] (const char* name) { return lyrax::test::testDataFile (juce::String ("damaged/audio_read/") + name).getFullPathName(); };

    for (const auto* name : { "rate_1.wav", "flac_rate_1.flac" })
        expectOneErrorLine ({ damaged (name), output.getFullPathName() }, "its sample rate of 1 Hz is outside the 8000 to 384000 Hz that the analysis reads.");

    // The expected text starts after the channel count, so one check serves both files whatever
    // number the message names.
    for (const auto* name : { "aiff_32513ch_4Mframes_hang.aiff", "aiff_65535ch_bad_alloc.aiff" })
        expectOneErrorLine ({ damaged (name), output.getFullPathName() }, "channels; the analysis reads 1 to 64.");

    EXPECT_FALSE (output.exists());

    for (const auto* name : { "declared_2p28m1_frames_16bit.wav", "declared_2p28m1_frames_8bit_48k.wav",
                              "aiff_frames_2p28m1.aiff", "flac_total_samples_2p28m1.flac" })
    {
        const auto run = runTool ({ damaged (name), output.getFullPathName() });
        ASSERT_FALSE (run.lines.isEmpty()) << name;

        if (run.exitCode == 0)
        {
            // "<name>: <seconds> s at <rate> Hz, ..." of the audio the file holds.
            auto found = false;
            // The line is searched for rather than taken as the first, so other lines may come
            // before it.
            for (const auto& line : run.lines)
                if (line.startsWith (juce::String (name) + ": "))
                {
                    found = true;
                    // getDoubleValue reads the number at the start of the remaining text: "x.wav:
                    // 4.60 s at ..." leaves "4.60 s at ..." and gives 4.6.
                    EXPECT_LT (line.fromFirstOccurrenceOf (": ", false, false).getDoubleValue(), 10.0) << line;
                }
            EXPECT_TRUE (found) << run.lines.joinIntoString ("\n");
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1) << name;
            EXPECT_EQ (run.lines.size(), 1) << run.lines.joinIntoString ("\n");
        }

        // The next file must not find the output of this one.
        output.deleteFile();
    }
}

TEST_F (TranscribeTool, RejectsAnOutputItCannotWriteBeforeTranscribing)
{
    const auto input = folder.getChildFile ("quiet.wav");
    // One second at 44.1 kHz is a readable input, so the refusals below can come from the output
    // path alone.
    writeSilentWav (input, 44100);

    expectOneErrorLine ({ input.getFullPathName(), folder.getChildFile ("no/such/folder/out.mid").getFullPathName() },
                        "its folder does not exist");
    // Looks at the first missing level, so that even a partly created path would be noticed.
    EXPECT_FALSE (folder.getChildFile ("no").exists());

    const auto subfolder = folder.getChildFile ("taken.mid");
    ASSERT_TRUE (subfolder.createDirectory());
    expectOneErrorLine ({ input.getFullPathName(), subfolder.getFullPathName() }, "it is a folder");
    EXPECT_TRUE (subfolder.isDirectory());
    EXPECT_EQ (subfolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (TranscribeTool, AFailureLeavesAnExistingMidiFileAlone)
{
    const auto output = folder.getChildFile ("previous.mid");
    ASSERT_TRUE (output.replaceWithText ("an earlier export"));

    const auto text = folder.getChildFile ("broken.aiff");
    ASSERT_TRUE (text.replaceWithText ("FORM but nothing else"));
    expectOneErrorLine ({ text.getFullPathName(), output.getFullPathName() }, "not a WAV, AIFF or FLAC file");

    EXPECT_EQ (output.loadFileAsString(), "an earlier export");
    // The two files are the earlier MIDI file and the broken input. A third would be something the
    // tool left behind.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "*").size(), 2);
}

TEST_F (TranscribeTool, TranscribesTheExampleRecordingIntoAStandardMidiFile)
{
    const auto output = folder.getChildFile ("drum-groove.mid");
    const auto run = runTool ({ exampleFile ("drum-groove.wav").getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");
    EXPECT_EQ (run.lines[0], "drum-groove.wav: 4.60 s at 44100 Hz, 1 channel");
    EXPECT_TRUE (run.lines[run.lines.size() - 1].startsWith ("Wrote ")) << run.lines.joinIntoString ("\n");

    juce::FileInputStream stream (output);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (stream));
    ASSERT_EQ (midi.getNumTracks(), 2);
    EXPECT_EQ (midi.getTimeFormat(), 960);

    // The meta track holds the default timeline: 4/4, then 120 BPM, both at tick 0.
    const auto& meta = *midi.getTrack (0);
    ASSERT_GE (meta.getNumEvents(), 2);
    EXPECT_TRUE (meta.getEventPointer (0)->message.isTimeSignatureMetaEvent());
    EXPECT_TRUE (meta.getEventPointer (1)->message.isTempoMetaEvent());
    // 60 s / 120 beats = 0.5 s for a quarter note.
    EXPECT_DOUBLE_EQ (meta.getEventPointer (1)->message.getTempoSecondsPerQuarterNote(), 0.5);

    // At 120 BPM a second is 1920 ticks. Every played hit is found at its General MIDI note
    // within one analysis frame (512 samples at 44.1 kHz) of its time; the model may add a few
    // of its own.
    std::vector<Hit> found;
    const auto& notes = *midi.getTrack (1);

    for (const auto* holder : notes)
    {
        const auto& m = holder->message;
        if (m.isNoteOn())
        {
            EXPECT_EQ (m.getChannel(), 10);
            // 960 ticks for a quarter note times 2 quarter notes a second gives 1920, so tick 2880
            // becomes 1.5 s.
            found.push_back ({ m.getTimeStamp() / 1920.0, m.getNoteNumber() });
        }
    }

    const auto played = lyrax::test::exampleGrooveHits();
    ASSERT_EQ (played.size(), 28u);
    // 512 / 44100 is about 0.0116 s, and the comparison is strict.
    const auto matches = [] (const Hit& a, const Hit& b) { return a.note == b.note && std::abs (a.seconds - b.seconds) < 512.0 / 44100.0; };
    // Counts played hits that have a partner. One found note may serve two played hits, so this
    // count alone does not limit the number of notes found.
    const auto matched = std::count_if (played.begin(), played.end(), [&] (const Hit& p) { return std::any_of (found.begin(), found.end(), [&] (const Hit& f) { return matches (p, f); }); });

    EXPECT_EQ (matched, static_cast<std::ptrdiff_t> (played.size())) << "played hits found";
    // With 28 hits played, at most 32 notes may be found. Without this limit a transcription that
    // scattered notes everywhere could still match each played hit.
    EXPECT_LE (found.size(), played.size() + 4);
}
