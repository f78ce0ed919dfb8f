/*
 * Drives the non-ARA playback renderer block by block without a host or an audio device.
 * HostTransport invents the position for each block, IndexedAudio fills the block with samples
 * that encode their own frame number, and the renderer's output, capture file and queued snapshots
 * are then compared with both. A capture runs from StartCapture() through renderBlock() calls to
 * StopCapture(), after which getSnapshots() holds what was queued. The tests cover when a snapshot
 * is queued, what happens when the queue is full, how start and length are worked out, and which
 * input reaches the output.
 */
#include "nonara/LyraxNonAraPlaybackRenderer.h"

#include "playback/sampler/SynthFactory.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/nonara/support/CaptureTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

using lyrax::test::IndexedAudio;
using lyrax::test::WavContents;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr float kAuditionLevel = 0.125f;

/** Stands in for the keyboard audition: a constant level in every channel. */
class ConstantAudition : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    // Fills just the range from startSample over numSamples, as an AudioSource must, and leaves
    // the rest of the buffer alone.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (channel, info.startSample),
                                               kAuditionLevel, info.numSamples);
    }
};

/** A host transport that moves on by one block per call and reports what the test
    switches on. */
struct HostTransport
{
    // A switch that is off leaves its field out of the PositionInfo altogether, as a host that
    // does not know the value would. With the seven switches on, the tests expect seven set bits,
    // 0x7F.
    bool giveSeconds = true;
    bool giveSamples = true;
    bool givePpq = true;
    bool giveBarStart = true;
    bool giveBpm = true;
    bool giveSignature = true;
    bool giveBarCount = true;

    double seconds = 0.0;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double ppq = 0.0;

    juce::AudioPlayHead::PositionInfo next()
    {
        juce::AudioPlayHead::PositionInfo info;
        // Measured in quarter notes, the unit of PPQ positions: 4/4 gives 4 and 3/4 gives 3.
        const auto barLength = numerator * 4.0 / denominator;
        if (giveSeconds)
            info.setTimeInSeconds (seconds);
        // Rounded rather than cut off, because seconds is a running sum and may lie a hair below a
        // whole sample.
        if (giveSamples)
            info.setTimeInSamples ((int64_t) std::llround (seconds * kRate));
        if (givePpq)
            info.setPpqPosition (ppq);
        // The tiny addend makes up for rounding in the running sum. A position of 7.9999999999 in
        // 4/4 would otherwise fall into the bar starting at 4 instead of the one at 8.
        if (giveBarStart)
            info.setPpqPositionOfLastBarStart (std::floor (ppq / barLength + 1e-9) * barLength);
        if (giveBpm)
            info.setBpm (bpm);
        if (giveSignature)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        // The count starts at zero, whereas the snapshots number the first bar 1.
        if (giveBarCount)
            info.setBarCount ((int64_t) std::floor (ppq / barLength + 1e-9));
        info.setIsPlaying (true);

        // Moving on comes after the info is filled, so the returned position is that of the
        // block's first frame. At 120 BPM a block is 128 / 48000 s, or about 0.00533 quarter
        // notes.
        const auto blockSeconds = kBlock / kRate;
        seconds += blockSeconds;
        ppq += blockSeconds * bpm / 60.0;
        return info;
    }
};

class LyraxNonAraPlaybackRendererTest : public ::testing::Test
{
protected:
    LyraxNonAraPlaybackRendererTest() { renderer.prepareToPlay (kRate, kBlock, 2); }

    juce::File captureFile (const juce::String& name = "take.wav") const { return folder.getChildFile (name); }

    /** Renders `numBlocks` blocks of indexed audio with the transport's positions. */
    void play (int numBlocks, bool playing = true)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            IndexedAudio::fill (block, nextFrame);
            // Read in a statement of its own, because next() advances transport.seconds and C++
            // does not fix the order in which arguments are evaluated.
            const auto time = transport.seconds;
            renderer.renderBlock (block, playing, time, transport.next());
            // Counts stopped blocks too, so the frame number found in a capture file tells which
            // block was the first to be written.
            nextFrame += kBlock;
        }
    }

    // The order of these members matters: the factory is built from the format manager, and the
    // renderer from the model and the factory. Destruction runs the other way round, so the
    // renderer goes before what it was given.
    juce::AudioFormatManager formatManager;
    SynthFactory synthFactory { &formatManager };
    PitchModel model;
    lyrax::test::ScopedTemporaryFolder folder;
    LyraxNonAraPlaybackRenderer renderer { model, &synthFactory, std::make_unique<ConstantAudition>() };
    HostTransport transport;
    juce::AudioBuffer<float> block { 2, kBlock };
    int64_t nextFrame = 0;
};

TEST_F (LyraxNonAraPlaybackRendererTest, SteadyPlaybackQueuesOneSnapshotPerBarWithEveryHostFlag)
{
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    // This is 3750 blocks, or 20 quarter notes. Snapshots are due at 0, 4, 8, 12 and 16; a sixth
    // bar would start with the block after the last.
    play ((int) (10 * kRate / kBlock)); // five bars at 120 BPM in 4/4
    const auto result = renderer.StopCapture();

    const auto& snapshots = renderer.getSnapshots();
    ASSERT_EQ (snapshots.size(), 5u);
    for (size_t bar = 0; bar < snapshots.size(); ++bar)
    {
        SCOPED_TRACE (bar);
        EXPECT_EQ (snapshots[bar].validFlags, 0x7Fu);
        EXPECT_EQ (snapshots[bar].hostFlags, 0x7Fu);
        EXPECT_EQ (snapshots[bar].barNumber, (int) bar + 1);
        EXPECT_DOUBLE_EQ (snapshots[bar].ppqBarStart, 4.0 * (double) bar);
        // One block of tolerance, since the renderer learns the position once per block and may
        // see a new bar that much late.
        EXPECT_NEAR (snapshots[bar].timeSeconds, 2.0 * (double) bar, kBlock / kRate);
    }
    EXPECT_EQ (result.filePath, captureFile().getFullPathName());
    EXPECT_EQ (result.startSeconds, 0.0);
    EXPECT_NEAR (result.lengthSeconds, 10.0, kBlock / kRate);
}

TEST_F (LyraxNonAraPlaybackRendererTest, OnlyAHostTempoChangeBeyondAHundredthOfABpmIsQueued)
{
    struct Case
    {
        double change;
        bool giveBpm;
        size_t expected;
    };
    // Twenty blocks last about 0.05 s and stay inside the first bar, so nothing but the tempo can
    // add a second snapshot. A step of 0.005 lies below the limit of 0.01 and 0.02 above it in
    // either direction. In the last case the host gives no tempo, and even a change of 0.5 queues
    // nothing.
    for (const auto& c : { Case { 0.005, true, 1 }, Case { 0.02, true, 2 }, Case { -0.02, true, 2 },
                           Case { 0.5, false, 1 } })
    {
        SCOPED_TRACE (c.change);
        // Back to the start of the first bar for each case, with the tempo at 120 again.
        transport = {};
        transport.giveBpm = c.giveBpm;
        ASSERT_TRUE (renderer.StartCapture (captureFile (juce::String (c.change) + (c.giveBpm ? "host" : "derived"))));
        play (10);
        transport.bpm += c.change;
        play (10);
        renderer.StopCapture();
        EXPECT_EQ (renderer.getSnapshots().size(), c.expected);
    }
}

TEST_F (LyraxNonAraPlaybackRendererTest, ATimeSignatureChangeIsQueued)
{
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    play (10);
    // After ten blocks the position is about 0.053 quarter notes, which is the first bar in 4/4
    // and in 3/4 alike, so the signature is the only change.
    transport.numerator = 3;
    play (1);
    renderer.StopCapture();

    ASSERT_EQ (renderer.getSnapshots().size(), 2u);
    EXPECT_EQ (renderer.getSnapshots()[1].timeSigNumerator, 3);
}

TEST_F (LyraxNonAraPlaybackRendererTest, AFullQueueDelaysAChangeUntilTheNextBlockAfterADrain)
{
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    // The queue takes 199 snapshots, tempos 100 to 298, and the remaining 51 blocks find it full.
    for (int i = 0; i < 250; ++i)
    {
        transport.bpm = 100.0 + i; // every block a new host tempo
        play (1);
    }
    renderer.drainSnapshotsToVector();
    ASSERT_EQ (renderer.getSnapshots().size(), 199u);
    EXPECT_EQ (renderer.getSnapshots().back().bpm, 100.0 + 198);

    // The tempo is still 349, while the last snapshot in the queue says 298. Comparing with the
    // queued value is what brings the change in late; a comparison with the previous block would
    // lose it for good.
    play (1); // same tempo as the last block, but not as the last queued snapshot
    renderer.StopCapture();
    ASSERT_EQ (renderer.getSnapshots().size(), 200u);
    EXPECT_EQ (renderer.getSnapshots().back().bpm, 100.0 + 249);
}

TEST_F (LyraxNonAraPlaybackRendererTest, ArmingAgainDuringACaptureResetsNothing)
{
    // Three seconds at 120 BPM are 6 quarter notes, the middle of the host's second bar. The first
    // three seconds therefore touch bars 2 and 3, and the next three touch bars 4 and 5.
    transport.seconds = 3.0;
    transport.ppq = 6.0;
    ASSERT_TRUE (renderer.StartCapture (captureFile ("first.wav")));
    play ((int) (3 * kRate / kBlock));
    renderer.drainSnapshotsToVector(); // as the drain timer does
    const auto queuedBefore = renderer.getSnapshots().size();
    ASSERT_EQ (queuedBefore, 2u);

    // Answers true because a capture is running, though the new file name is ignored and the first
    // file goes on growing.
    EXPECT_TRUE (renderer.StartCapture (captureFile ("second.wav")));
    EXPECT_EQ (renderer.getSnapshots().size(), queuedBefore);
    play ((int) (3 * kRate / kBlock));
    const auto result = renderer.StopCapture();

    EXPECT_FALSE (captureFile ("second.wav").exists());
    EXPECT_EQ (result.filePath, captureFile ("first.wav").getFullPathName());
    EXPECT_EQ (result.startSeconds, 3.0);
    EXPECT_NEAR (result.lengthSeconds, 6.0, kBlock / kRate);
    ASSERT_EQ (renderer.getSnapshots().size(), 4u); // bars 2, 3, 4 and 5 of the host
    EXPECT_EQ (renderer.getSnapshots().front().timeSeconds, 3.0);
}

TEST_F (LyraxNonAraPlaybackRendererTest, TheCaptureStartsAtTheFirstPlayingBlock)
{
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    transport.seconds = 1.0;
    // Five stopped blocks use up frames 0 to 639 and must not reach the file, so the first sample
    // written has to decode to 640.
    play (5, false);
    transport.seconds = 2.5;
    play (10);
    const auto result = renderer.StopCapture();

    EXPECT_EQ (result.startSeconds, 2.5);
    const auto contents = WavContents::read (captureFile());
    ASSERT_EQ (contents.samples.getNumSamples(), 10 * kBlock);
    EXPECT_EQ (IndexedAudio::decode (contents.samples.getSample (0, 0), contents.samples.getSample (1, 0)), 5 * kBlock);
}

TEST_F (LyraxNonAraPlaybackRendererTest, AHostThatNeverPlayedLeavesTheStartNegative)
{
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    play (10, false);
    const auto result = renderer.StopCapture();

    // A negative start marks a capture that saw no playing block, since 0.0 is a real position on
    // the timeline.
    EXPECT_LT (result.startSeconds, 0.0);
    EXPECT_EQ (result.lengthSeconds, 0.0);
    EXPECT_TRUE (renderer.getSnapshots().empty());
}

TEST_F (LyraxNonAraPlaybackRendererTest, StoppingWithoutACaptureReturnsNothing)
{
    const auto result = renderer.StopCapture();
    EXPECT_TRUE (result.filePath.isEmpty());
    EXPECT_EQ (result.startSeconds, 0.0);
    EXPECT_EQ (result.lengthSeconds, 0.0);
}

TEST_F (LyraxNonAraPlaybackRendererTest, TheLengthDividesByTheTruncatedRate)
{
    // Ten blocks of 44100 frames divided by the truncated rate of 44100 give exactly 10.0;
    // dividing by 44100.9 would give about 9.9998.
    renderer.prepareToPlay (44100.9, 44100, 2);
    block.setSize (2, 44100);
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    for (int i = 0; i < 10; ++i)
    {
        block.clear();
        renderer.renderBlock (block, true, i, {});
        // Let the writer keep up with these large blocks.
        while (renderer.getCaptureProcessor().getQueuedFrames() > 44100 * 5)
            juce::Thread::sleep (1);
    }
    EXPECT_EQ (renderer.StopCapture().lengthSeconds, 10.0);
}

TEST_F (LyraxNonAraPlaybackRendererTest, AVanishedCaptureFolderGivesAnEmptyPathAndALogLine)
{
    lyrax::test::ScopedLogCapture log;
    const auto subFolder = folder.getChildFile ("captures");
    ASSERT_TRUE (subFolder.createDirectory());
    ASSERT_TRUE (renderer.StartCapture (subFolder.getChildFile ("take.wav")));
    play (100);
    // The folder disappears after the capture has started well, so it is StopCapture() that has to
    // report the loss through an empty path.
    ASSERT_TRUE (subFolder.deleteRecursively());
    const auto result = renderer.StopCapture();

    EXPECT_TRUE (result.filePath.isEmpty());
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (log.lines()[0].contains ("is gone"));
}

TEST_F (LyraxNonAraPlaybackRendererTest, SnapshotTimesFromFrameCountsPastTwoToTheThirtyFirst)
{
    // The first block starts at frame 2147483548, just inside a signed 32-bit count, and the
    // second at 2147483676, just beyond it.
    const int64_t start = (int64_t { 1 } << 31) - 100;
    renderer.getCaptureProcessor().setInitialCapturedFramesForTesting (start);
    // Given neither seconds nor samples, the snapshot's time comes from the captured frame count
    // divided by the rate, plus the 1.0 s at which the capture started.
    transport.giveSeconds = false;
    transport.giveSamples = false;
    transport.seconds = 1.0;
    ASSERT_TRUE (renderer.StartCapture (captureFile()));
    play (1);
    transport.numerator = 3; // a change, so that the second block is queued too
    play (1);
    renderer.StopCapture();

    ASSERT_EQ (renderer.getSnapshots().size(), 2u);
    EXPECT_DOUBLE_EQ (renderer.getSnapshots()[0].timeSeconds, (double) start / kRate + 1.0);
    EXPECT_DOUBLE_EQ (renderer.getSnapshots()[1].timeSeconds, (double) (start + kBlock) / kRate + 1.0);
}

TEST_F (LyraxNonAraPlaybackRendererTest, TheInputPassesUnchangedWhileCapturingAndStoppedAndTheTrackPlaysOtherwise)
{
    model.AddGroup ("Dizud", "Dizud", false, false, true, juce::Colours::red);
    // With its audio off and no clips the track is silent, so in the last case the input is
    // replaced by zero and the audition level alone remains.
    model.SetPlayAudio (model.GetIndexOfGroup ("Dizud"), false);
    renderer.setEditedTrackName ("Dizud");

    struct Case
    {
        const char* what;
        bool capture;
        bool playing;
        bool inputKept;
    };
    for (const auto& c : { Case { "stopped", false, false, true }, Case { "capturing", true, true, true },
                           Case { "playing the track", false, true, false } })
    {
        SCOPED_TRACE (c.what);
        if (c.capture)
        {
            ASSERT_TRUE (renderer.StartCapture (captureFile (juce::String (c.what) + ".wav")));
        }
        // Taken before play(), which moves nextFrame on by a block.
        const auto input = IndexedAudio::left (nextFrame + 7);
        play (1, c.playing);
        // Ends the capture so that the next case starts without one. In the cases that started
        // none it does nothing but return an empty result.
        renderer.StopCapture();

        // The audition is added in every case.
        EXPECT_FLOAT_EQ (block.getSample (0, 7), (c.inputKept ? input : 0.0f) + kAuditionLevel);
    }
}
} // namespace
