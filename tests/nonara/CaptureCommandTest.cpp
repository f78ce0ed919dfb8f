/*
 * Takes a capture from arming to the finished clip, with the real state, renderer, processor and
 * writer. Arm chooses and creates the file, starts the renderer's capture and shows the overlay;
 * play then feeds the renderer blocks with a host position; Stop ends the capture, disarms the
 * overlay and, if something was played, adds a clip to the track, widens the view model's range
 * and merges the renderer's snapshots into the song model. The clock and the note editor's answer
 * come from fixture fields that tests change between takes.
 */
#include "nonara/CaptureCommand.h"

#include "nonara/LyraxNonAraPlaybackRenderer.h"
#include "nonara/NonAraGlobalState.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/nonara/support/CaptureTestSupport.h"
#include "tests/nonara/support/FakeAlgorithm.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480; // 10 ms
constexpr const char* kTrack = "0123456789abcdef0123456789abcdef";

/** Local time from its parts (months from 1), as the user's clock shows it. */
juce::Time localTime (int year, int month, int day, int hours, int minutes, int seconds, int milliseconds = 0)
{
    // juce::Time counts months from 0, so March, 3 here, is passed as 2. The last argument asks
    // for local time.
    return juce::Time (year, month - 1, day, hours, minutes, seconds, milliseconds, true);
}

/** A test signal that every frame can be told apart in, with both channels different. */
float signal (int64_t frame, int channel)
{
    // Stays within 0.6 either way, so nothing clips. The right channel runs at twice the frequency
    // and is offset the other way: at frame 0 the left is 0.1 and the right -0.1, so swapped
    // channels show at once.
    return 0.5f * std::sin (0.001f * (float) frame * (float) (channel + 1)) + (channel == 0 ? 0.1f : -0.1f);
}

/** The capture command over a real state, renderer, capture processor and writer, with
    a plain component as the workspace and the arming clock fixed. Local time is UTC and no
    translation is loaded, so the month names are English. */
class CaptureCommandTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // tzset makes the C library take over the changed variable; without both calls the file
        // names expected below would depend on the machine's time zone.
        setenv ("TZ", "UTC", 1);
        tzset();
    }

    CaptureCommandTest()
    {
        state->appSettings.SetCaptureFolder (captureFolder.getFullPathName());
        // Set before the track is added, so that algorithms made from then on are fakes controlled
        // by the test.
        state->setAlgorithmMaker ([this] (const std::string&, float, std::array<float, 9>) {
            return std::make_unique<lyrax::test::FakeAlgorithm> (algorithm);
        });
        state->AddNewTrack (kTrack);
        renderer.prepareToPlay (kRate, kBlock, 2);
        workspace.setSize (600, 400);
        viewModel.setTotalRange ({ 0.0, 4.0 });
        // Read through the fixture each time, so a test moves the clock by assigning armedAt.
        command.clock = [this] { return armedAt; };
        command.noteEditorShowsAnyLayer = [this] { return noteEditorShowsLayers; };
    }

    ~CaptureCommandTest() override
    {
        // A failed ASSERT leaves the test early, perhaps in the middle of a capture; it is ended
        // here while the members it uses still exist.
        if (renderer.isCaptureActive())
            renderer.StopCapture();
    }

    /** The host plays `seconds` from `from` at `bpm` in 4/4, block by block. */
    void play (double from, double seconds, double bpm = 120.0)
    {
        const auto numBlocks = (int) std::llround (seconds * kRate / kBlock);
        for (int i = 0; i < numBlocks; ++i)
        {
            // Each position is worked out from the start and the block number rather than by
            // adding up, so rounding does not build up over a long play.
            const auto frame = (int64_t) std::llround (from * kRate) + (int64_t) i * kBlock;
            const auto time = (double) frame / kRate;
            // The signal follows playedFrames, not the host position, so it runs on across calls
            // and frame n of the first file holds signal (n).
            for (int channel = 0; channel < 2; ++channel)
                for (int s = 0; s < kBlock; ++s)
                    block.setSample (channel, s, signal (playedFrames + s, channel));
            playedFrames += kBlock;

            juce::AudioPlayHead::PositionInfo position;
            // The tempo is taken as constant from time 0. At 120 bpm 3 s is quarter 6, which lies
            // in bar 1, whose start is quarter 4.
            const auto quarters = time * bpm / 60.0;
            position.setIsPlaying (true);
            position.setTimeInSeconds (time);
            position.setTimeInSamples (frame);
            position.setBpm (bpm);
            position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            position.setPpqPosition (quarters);
            // The small addition keeps a bar line that comes out just below a whole number, such
            // as 1.9999999999 for bar 2, from being counted to the bar before.
            position.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0 + 1e-9) * 4.0);
            position.setBarCount ((int64_t) std::floor (quarters / 4.0 + 1e-9));
            renderer.renderBlock (block, true, time, position);
        }
    }

    juce::Array<juce::File> capturedFiles() const
    {
        return captureFolder.findChildFiles (juce::File::findFiles, false, "*");
    }

    std::unique_ptr<NonAraGlobalState> state = std::make_unique<NonAraGlobalState>();
    std::shared_ptr<lyrax::test::FakeAlgorithmControl> algorithm = std::make_shared<lyrax::test::FakeAlgorithmControl>();
    lyrax::test::ScopedTemporaryFolder temporary;
    juce::File captureFolder = temporary.getChildFile ("Lyrax Captures");
    LyraxNonAraPlaybackRenderer renderer { state->pitchModel, &state->synthFactory, nullptr };
    PlayHeadState playHead;
    ViewModel viewModel { playHead };
    // The cast is to a reference, so it throws std::bad_cast if the state holds another kind of
    // song model.
    SongModelNonAra& songModel = dynamic_cast<SongModelNonAra&> (*state->songModel);
    juce::Component workspace;
    CaptureAudioOverlay overlay { playHead };
    CaptureCommand command { *state, &renderer, viewModel, songModel, overlay, workspace };
    juce::Time armedAt = localTime (2025, 3, 5, 16, 4, 9, 250);
    bool noteEditorShowsLayers = false;
    juce::AudioBuffer<float> block { 2, kBlock };
    int64_t playedFrames = 0;
};

TEST_F (CaptureCommandTest, FileNamesFollowTheLocalTwelveHourClock)
{
    struct Case
    {
        juce::Time armedAt;
        const char* name;
    };
    // Hours run from 12 to 11 without a leading zero, minutes and seconds have two digits. 16
    // becomes 4pm, 0 becomes 12am and 12 stays 12pm; the 999 milliseconds are cut off, not rounded
    // up to second 10.
    const Case cases[] {
        { localTime (2025, 3, 5, 16, 4, 9, 999), "Lyrax_5_Mar_2025_4-04-09pm" },
        { localTime (2025, 3, 5, 0, 30, 5), "Lyrax_5_Mar_2025_12-30-05am" },
        { localTime (2025, 3, 5, 12, 0, 0), "Lyrax_5_Mar_2025_12-00-00pm" },
        { localTime (2024, 12, 31, 23, 59, 59), "Lyrax_31_Dec_2024_11-59-59pm" },
        { localTime (2026, 1, 1, 9, 10, 11), "Lyrax_1_Jan_2026_9-10-11am" },
        { localTime (2026, 9, 17, 11, 0, 0), "Lyrax_17_Sep_2026_11-00-00am" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (CaptureCommand::captureFileStem (c.armedAt), c.name);
        EXPECT_EQ (CaptureCommand::chooseCaptureFile (captureFolder, c.armedAt).getFileName(), juce::String (c.name) + ".wav");
    }
}

TEST_F (CaptureCommandTest, TakenNamesGetTheFirstFreeBracketedNumberAndChoosingCreatesNothing)
{
    ASSERT_TRUE (captureFolder.createDirectory());
    const auto first = CaptureCommand::chooseCaptureFile (captureFolder, armedAt);
    EXPECT_FALSE (first.exists());
    // An empty file is enough to take the name. Numbering starts at (2), directly before the
    // extension.
    ASSERT_TRUE (first.create());

    const auto second = CaptureCommand::chooseCaptureFile (captureFolder, armedAt);
    EXPECT_EQ (second.getFileName(), "Lyrax_5_Mar_2025_4-04-09pm(2).wav");
    EXPECT_FALSE (second.exists());
    ASSERT_TRUE (second.create());

    EXPECT_EQ (CaptureCommand::chooseCaptureFile (captureFolder, armedAt).getFileName(), "Lyrax_5_Mar_2025_4-04-09pm(3).wav");
    EXPECT_EQ (capturedFiles().size(), 2);
}

TEST_F (CaptureCommandTest, TwoArmingsInOneSecondWriteTwoFiles)
{
    for (int take = 0; take < 2; ++take)
    {
        ASSERT_TRUE (command.Arm());
        // The takes lie at 3.0 to 3.5 s and 7.0 to 7.5 s, so the clips do not overlap; the clock
        // stands still between them, which forces the (2).
        play (3.0 + 4.0 * take, 0.5);
        command.Stop (kTrack);
    }
    EXPECT_NE (state->GetAudioClipData (kTrack, "Lyrax_5_Mar_2025_4-04-09pm.wav"), nullptr);
    EXPECT_NE (state->GetAudioClipData (kTrack, "Lyrax_5_Mar_2025_4-04-09pm(2).wav"), nullptr);
}

// The road of one capture: arming creates the folder and an empty WAV file and shows the
// overlay armed; five seconds played from 3 s become a clip at 3 s, the song's range
// grows to hold it with two seconds to spare, the file holds what was played.
TEST_F (CaptureCommandTest, ACaptureAtThreeSecondsBecomesAClipOfTheEditedTrack)
{
    lyrax::test::ScopedLogCapture log;
    ASSERT_FALSE (captureFolder.exists());

    ASSERT_TRUE (command.Arm());
    const auto file = captureFolder.getChildFile ("Lyrax_5_Mar_2025_4-04-09pm.wav");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), &workspace);
    EXPECT_TRUE (overlay.isArmed());
    EXPECT_FALSE (overlay.isPlaybackSeen());

    play (3.0, 5.0);
    command.Stop (kTrack);

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
    EXPECT_FALSE (overlay.isArmed());
    EXPECT_FALSE (renderer.isCaptureActive());

    const auto clip = state->GetAudioClipData (kTrack, file.getFileName());
    ASSERT_NE (clip, nullptr);
    EXPECT_DOUBLE_EQ (clip->start, 3.0);
    EXPECT_DOUBLE_EQ (clip->end, 8.0);
    EXPECT_EQ (state->GetClipNamesForTrack (kTrack), std::vector<juce::String> { juce::String (kTrack) + "|" + file.getFileName() });
    EXPECT_EQ (viewModel.totalRange, juce::Range<double> (0.0, 10.0));

    // The host's bars of the capture reach the song model.
    ASSERT_FALSE (songModel.GetSnapshots().empty());
    EXPECT_NEAR (songModel.GetSnapshots().front().timeSeconds, 3.0, 1e-9);

    const auto contents = lyrax::test::WavContents::read (file);
    ASSERT_TRUE (contents.readable);
    EXPECT_EQ (contents.bitsPerSample, 16);
    EXPECT_EQ (contents.numChannels, 2);
    EXPECT_EQ (contents.sampleRate, kRate);
    ASSERT_EQ (contents.samples.getNumSamples(), (int) (5.0 * kRate));
    // The largest error over 480000 samples is kept and checked once, against one step of 16 bits,
    // instead of an expectation per sample.
    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int s = 0; s < contents.samples.getNumSamples(); ++s)
            worst = std::max (worst, std::abs (contents.samples.getSample (channel, s) - signal (s, channel)));
    EXPECT_LE (worst, 1.0f / 32767.0f);

    // The command logs nothing; the transcription that the new clip starts names its
    // runtime once per process.
    juce::StringArray lines;
    for (const auto& line : log.lines())
        if (! line.startsWith ("ONNX Runtime version"))
            lines.add (line);
    EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");
}

TEST_F (CaptureCommandTest, TheRangeOnlyGrowsAndKeepsItsStart)
{
    // The first clip ends at 4 s and asks for 6, which 30 already covers. The second ends at 41 s,
    // so the end moves to 43; the start stays at 1 both times.
    viewModel.setTotalRange ({ 1.0, 30.0 });
    ASSERT_TRUE (command.Arm());
    play (3.0, 1.0);
    command.Stop (kTrack);
    EXPECT_EQ (viewModel.totalRange, juce::Range<double> (1.0, 30.0));

    armedAt = armedAt + juce::RelativeTime::seconds (10.0);
    ASSERT_TRUE (command.Arm());
    play (40.0, 1.0);
    command.Stop (kTrack);
    EXPECT_EQ (viewModel.totalRange, juce::Range<double> (1.0, 43.0));
}

TEST_F (CaptureCommandTest, TheSnapshotsOfTwoCapturesMergeInTimeOrder)
{
    ASSERT_TRUE (command.Arm());
    // The first capture lies later in the song than the second, so merely appending the new
    // snapshots would leave them out of order.
    play (20.0, 4.0, 90.0);
    command.Stop (kTrack);
    const auto firstCount = songModel.GetSnapshots().size();
    ASSERT_GT (firstCount, 0u);

    armedAt = armedAt + juce::RelativeTime::minutes (1.0);
    ASSERT_TRUE (command.Arm());
    play (3.0, 4.0, 120.0);
    command.Stop (kTrack);

    const auto& merged = songModel.GetSnapshots();
    // The renderer now holds the snapshots of the second capture alone, so the two counts add up.
    EXPECT_EQ (merged.size(), firstCount + renderer.getSnapshots().size());
    EXPECT_NEAR (merged.front().timeSeconds, 3.0, 1e-9);
    EXPECT_NEAR (merged.back().bpm, 90.0, 1e-9);
    for (size_t i = 1; i < merged.size(); ++i)
        EXPECT_LT (merged[i - 1].timeSeconds, merged[i].timeSeconds);
    EXPECT_EQ (state->GetClipNamesForTrack (kTrack).size(), 2u);
}

// Armed and stopped while the host never played: the file stays as a WAV file without
// samples, no clip is added and, while the note editor shows nothing, the instructions
// come back.
TEST_F (CaptureCommandTest, ArmingAndStoppingWithoutPlaybackAddsNoClip)
{
    for (const bool showsLayers : { false, true })
    {
        SCOPED_TRACE (showsLayers ? "the note editor shows layers" : "the note editor shows nothing");
        noteEditorShowsLayers = showsLayers;
        // Each round gets a second of its own, 4-04-10pm and 4-04-11pm, so that the name worked
        // out below needs no bracketed number.
        armedAt = armedAt + juce::RelativeTime::seconds (1.0);

        ASSERT_TRUE (command.Arm());
        command.Stop (kTrack);

        EXPECT_TRUE (state->GetClipNamesForTrack (kTrack).empty());
        EXPECT_EQ (viewModel.totalRange, juce::Range<double> (0.0, 4.0));
        EXPECT_EQ (overlay.isVisible(), ! showsLayers);
        EXPECT_EQ (overlay.getParentComponent(), showsLayers ? nullptr : &workspace);
        EXPECT_FALSE (overlay.isArmed());

        const auto file = captureFolder.getChildFile (CaptureCommand::captureFileStem (armedAt) + ".wav");
        const auto contents = lyrax::test::WavContents::read (file);
        EXPECT_TRUE (contents.readable);
        EXPECT_EQ (contents.samples.getNumSamples(), 0);
    }
}

TEST_F (CaptureCommandTest, StoppingWhatNeverStartedAddsNoClip)
{
    // With no capture running a stop still puts up the instructions, as the note editor shows
    // nothing.
    command.Stop (kTrack);
    EXPECT_TRUE (state->GetClipNamesForTrack (kTrack).empty());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.isArmed());
    EXPECT_TRUE (capturedFiles().isEmpty());
}

// Arming again while a capture runs chooses no second file and moves nothing: the clip
// keeps the start of the first block it captured.
TEST_F (CaptureCommandTest, ArmingAgainDuringACaptureOnlyArmsTheOverlayAgain)
{
    ASSERT_TRUE (command.Arm());
    // play reaches only the renderer, so the overlay's side of playback is set by hand.
    playHead.isPlaying = true;
    play (3.0, 1.0);
    overlay.onIsPlayingChanged (true);
    const auto snapshots = renderer.getSnapshots().size();

    overlay.hide();
    // With the clock moved on, a second file would get another name and be counted below.
    armedAt = armedAt + juce::RelativeTime::seconds (2.0);
    EXPECT_TRUE (command.Arm());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isArmed());
    EXPECT_TRUE (overlay.isPlaybackSeen());

    play (4.0, 1.0);
    command.Stop (kTrack);

    EXPECT_EQ (capturedFiles().size(), 1);
    const auto clip = state->GetAudioClipData (kTrack, "Lyrax_5_Mar_2025_4-04-09pm.wav");
    ASSERT_NE (clip, nullptr);
    EXPECT_DOUBLE_EQ (clip->start, 3.0);
    EXPECT_DOUBLE_EQ (clip->end, 5.0);
    EXPECT_GE (renderer.getSnapshots().size(), snapshots);
    EXPECT_NEAR (renderer.getSnapshots().front().timeSeconds, 3.0, 1e-9);
}

// No capture can start: a capture folder that cannot be made (a file stands in the way),
// a sample rate of 0, no renderer. The overlay does not stay armed, one line names the
// folder, a warning with one button is shown, and a stop afterwards adds nothing.
class CaptureCommandRefusedXDisplay : public CaptureCommandTest
{
};

TEST_F (CaptureCommandRefusedXDisplay, ACaptureThatCannotStartNeverLooksArmed)
{
    enum class Cause
    {
        folderBlocked,
        noSampleRate,
        noRenderer
    };
    for (const auto cause : { Cause::folderBlocked, Cause::noSampleRate, Cause::noRenderer })
    {
        SCOPED_TRACE ((int) cause);
        auto folder = captureFolder;
        if (cause == Cause::folderBlocked)
        {
            // No folder can be made below a regular file, so creating the capture folder fails.
            const auto blocker = temporary.getChildFile ("blocker");
            ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
            folder = blocker.getChildFile ("Captures");
            state->appSettings.SetCaptureFolder (folder.getFullPathName());
        }
        // Prepared afresh in each round, so the rate of 0 does not last into the next one.
        renderer.prepareToPlay (cause == Cause::noSampleRate ? 0.0 : kRate, kBlock, 2);

        // Each cause gets its own command over the shared state and overlay, with the fixture's
        // clock and note editor answer copied into it.
        CaptureCommand refused { *state, cause == Cause::noRenderer ? nullptr : &renderer, viewModel, songModel, overlay, workspace };
        refused.clock = command.clock;
        refused.noteEditorShowsAnyLayer = command.noteEditorShowsAnyLayer;

        {
            lyrax::test::ScopedLogCapture log;
            EXPECT_FALSE (refused.Arm());
            const auto lines = log.lines();
            ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
            EXPECT_TRUE (lines[0].contains (folder.getFullPathName()));
        }
        EXPECT_FALSE (refused.isCaptureActive());
        EXPECT_FALSE (overlay.isArmed());
        EXPECT_TRUE (overlay.isVisible()); // the instructions, as the note editor shows nothing

        // The warning window need not exist as soon as Arm returns, so messages are pumped until
        // it does.
        ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return refused.getWarningBox().getAlertWindow() != nullptr; }));
        auto* alert = refused.getWarningBox().getAlertWindow();
        EXPECT_EQ (alert->getNumButtons(), 1);

        refused.Stop (kTrack);
        EXPECT_TRUE (state->GetClipNamesForTrack (kTrack).empty());
        EXPECT_FALSE (overlay.isArmed());

        // Without this the blocked folder would stay in the settings and the later rounds would be
        // refused for it rather than for their own cause.
        state->appSettings.SetCaptureFolder (captureFolder.getFullPathName());
    }
}
} // namespace
