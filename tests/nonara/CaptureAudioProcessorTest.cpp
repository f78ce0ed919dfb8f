/*
 * Runs the capture processor against real WAV files and reads them back. Blocks of indexed audio,
 * whose samples encode their own frame number, go through processBlock into a ring; a writer takes
 * them from there to the file, and stopCapture waits for it and reports the frame counts. Decoding
 * the file then shows whether a frame was lost, moved or replaced by silence. A StreamControl can
 * hold the writer at a gate, refuse bytes or lose them, which makes overflows and failed writes
 * repeatable. Preparing must come before a start, and a start before blocks count.
 */
#include "nonara/CaptureAudioProcessor.h"

#include "tests/model/ScopedLogCapture.h"
#include "tests/nonara/support/CaptureTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using lyrax::test::IndexedAudio;
using lyrax::test::StreamControl;
using lyrax::test::WavContents;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 128;

class CaptureAudioProcessorTest : public ::testing::Test
{
protected:
    CaptureAudioProcessorTest() { processor.prepareToPlay (kRate, 2); }

    juce::File captureFile (const juce::String& name = "take.wav") const { return folder.getChildFile (name); }

    /** Makes every capture file go through a TestOutputStream with `control`. */
    void useTestStream (std::shared_ptr<StreamControl> control)
    {
        // The opener is called from startCapture, so it must be set before that. The lambda keeps
        // its own share of the control, which the test can go on using while the writer works.
        processor.setStreamOpener ([control] (const juce::File& file) -> std::unique_ptr<juce::OutputStream> {
            return std::make_unique<lyrax::test::TestOutputStream> (file, control);
        });
    }

    /** Plays `numFrames` of indexed audio in 128-frame blocks, continuing the count. With
        `paced`, waits before a block whenever the writer is more than half a ring behind,
        so that nothing overflows however slow the machine is. */
    void play (int64_t numFrames, bool paced = true)
    {
        juce::AudioBuffer<float> block (2, kBlock);
        // Whole blocks only: a count that is not a multiple of 128 is rounded up. One second,
        // 48000 frames, is exactly 375 blocks, so the totals in the tests come out exact.
        for (int64_t done = 0; done < numFrames; done += kBlock)
        {
            // Half a ring is five seconds, 240000 frames. With the gate closed the queue does not
            // drain, so a paced play longer than that would wait here for ever.
            while (paced && processor.getQueuedFrames() > (int) kRate * 5)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            IndexedAudio::fill (block, nextFrame);
            processor.processBlock (block);
            nextFrame += kBlock;
        }
    }

    /** Every frame of the file is either its own index or silence; returns the number of
        silent frames and fails the test at the first frame out of place. */
    static int64_t expectAligned (const WavContents& contents)
    {
        // Needs two channels and a capture whose first block started at index 0. Silence decodes
        // to a negative number.
        int64_t silent = 0;
        const auto* l = contents.samples.getReadPointer (0);
        const auto* r = contents.samples.getReadPointer (1);
        for (int i = 0; i < contents.samples.getNumSamples(); ++i)
        {
            const auto index = IndexedAudio::decode (l[i], r[i]);
            if (index < 0)
            {
                ++silent;
                continue;
            }
            // Stops at the first misplaced frame, since one shift would fail the frames after it
            // as well.
            if (index != i)
            {
                ADD_FAILURE() << "frame " << i << " holds frame " << index;
                return silent;
            }
        }
        return silent;
    }

    static int countLines (const lyrax::test::ScopedLogCapture& log, const juce::String& fragment)
    {
        int count = 0;
        for (const auto& line : log.lines())
            count += line.contains (fragment) ? 1 : 0;
        return count;
    }

    lyrax::test::ScopedTemporaryFolder folder;
    CaptureAudioProcessor processor;
    int64_t nextFrame = 0;
};

TEST_F (CaptureAudioProcessorTest, ThirtySecondsReadBackEqualToTheInputAfterQuantisation)
{
    lyrax::test::ScopedLogCapture log;
    ASSERT_TRUE (processor.startCapture (captureFile()));
    play ((int64_t) kRate * 30);

    const auto outcome = processor.stopCapture();
    EXPECT_FALSE (processor.isCapturing());
    EXPECT_EQ (outcome.capturedFrames, (int64_t) kRate * 30);
    EXPECT_EQ (outcome.framesInFile, outcome.capturedFrames);
    EXPECT_TRUE (outcome.fileExists);

    const auto contents = WavContents::read (captureFile());
    ASSERT_TRUE (contents.readable);
    EXPECT_EQ (contents.sampleRate, kRate);
    EXPECT_EQ (contents.numChannels, 2);
    EXPECT_EQ (contents.bitsPerSample, 16);
    ASSERT_EQ (contents.samples.getNumSamples(), (int) kRate * 30);
    EXPECT_EQ (expectAligned (contents), 0);

    // 16-bit quantisation and nothing else.
    for (int i = 0; i < contents.samples.getNumSamples(); i += 997)
    {
        // The step of 997 shares no factor with the block size of 128, so the samples checked fall
        // at changing places within the blocks. The tolerance is one step of 16 bits.
        EXPECT_NEAR (contents.samples.getSample (0, i), IndexedAudio::left (i), 1.0 / 32767);
        EXPECT_NEAR (contents.samples.getSample (1, i), IndexedAudio::right (i), 1.0 / 32767);
    }
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST_F (CaptureAudioProcessorTest, AStalledWriterLosesFramesButTheFileStaysAlignedWithSilenceInTheirPlace)
{
    lyrax::test::ScopedLogCapture log;
    auto control = std::make_shared<StreamControl>();
    useTestStream (control);
    ASSERT_TRUE (processor.startCapture (captureFile()));

    control->closeGate();
    // Unpaced, because the closed gate keeps the queue from emptying. The ring fills after ten
    // seconds and about three seconds of frames are dropped while the block calls go on.
    play ((int64_t) kRate * 13, false); // three seconds more than the ring holds
    ASSERT_GT (processor.getDroppedFrames(), 0);

    control->openGate();
    // Paced again, so these two seconds lose nothing and must land after the gap at their own
    // index.
    play ((int64_t) kRate * 2);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (outcome.capturedFrames, (int64_t) kRate * 15);
    EXPECT_EQ (outcome.framesInFile, outcome.capturedFrames);

    const auto contents = WavContents::read (captureFile());
    ASSERT_EQ (contents.samples.getNumSamples(), (int) kRate * 15);
    // One silent frame stands for each dropped one; that is what keeps later frames at their
    // index.
    EXPECT_EQ (expectAligned (contents), processor.getDroppedFrames());
    EXPECT_EQ (countLines (log, "fell behind"), 1);
    EXPECT_EQ (log.lines().size(), 1);
}

TEST_F (CaptureAudioProcessorTest, FramesDroppedAtTheVeryEndArePaddedWithSilence)
{
    auto control = std::make_shared<StreamControl>();
    useTestStream (control);
    ASSERT_TRUE (processor.startCapture (captureFile()));

    control->closeGate();
    // The loss of about one second runs to the end of the play, so no later block follows that
    // could close the gap; the padding has to happen during the stop.
    play ((int64_t) kRate * 11, false);
    // stopCapture does not return until the writer is done, so the gate has to be opened from
    // another thread.
    std::thread opener ([control] {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        control->openGate();
    });
    const auto outcome = processor.stopCapture();
    opener.join();

    EXPECT_EQ (outcome.framesInFile, (int64_t) kRate * 11);
    const auto contents = WavContents::read (captureFile());
    EXPECT_EQ (expectAligned (contents), processor.getDroppedFrames());
}

TEST_F (CaptureAudioProcessorTest, AStopWaitsForAWriterHeldPastFiveSecondsAndSaysSoOnce)
{
    lyrax::test::ScopedLogCapture log;
    auto control = std::make_shared<StreamControl>();
    useTestStream (control);
    ASSERT_TRUE (processor.startCapture (captureFile()));

    control->closeGate();
    // One second is below the half-ring limit, so the paced play returns although the gate is
    // closed.
    play ((int64_t) kRate);
    // Makes sure the writer is really held before the stop, so that the six seconds below pass the
    // five-second mark of the log line.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return control->writerWaitsAtGate(); }));

    std::thread opener ([control] {
        std::this_thread::sleep_for (std::chrono::milliseconds (6000));
        control->openGate();
    });
    const auto outcome = processor.stopCapture();
    opener.join();

    EXPECT_EQ (countLines (log, "more than 5 seconds"), 1);
    EXPECT_EQ (outcome.framesInFile, (int64_t) kRate);
    EXPECT_EQ (expectAligned (WavContents::read (captureFile())), 0);
}

TEST_F (CaptureAudioProcessorTest, AWriteRefusedFromSomeByteOnIsLoggedOnceAndLeavesAReadableFile)
{
    lyrax::test::ScopedLogCapture log;
    auto control = std::make_shared<StreamControl>();
    control->refuseFrom = 100000;
    useTestStream (control);
    ASSERT_TRUE (processor.startCapture (captureFile()));
    play ((int64_t) kRate * 2);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (countLines (log, "failed"), 1);
    EXPECT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (outcome.fileExists);
    EXPECT_GT (outcome.framesInFile, 0);
    // At 4 bytes a frame 100000 bytes would hold 25000 frames; the WAV header takes some of them,
    // so the count stays below that.
    EXPECT_LT (outcome.framesInFile, 100000 / 4);

    const auto contents = WavContents::read (captureFile());
    ASSERT_TRUE (contents.readable);
    EXPECT_EQ (contents.samples.getNumSamples(), outcome.framesInFile);
    EXPECT_EQ (expectAligned (contents), 0);
}

TEST_F (CaptureAudioProcessorTest, AFileShorterThanItsHeaderClaimsGetsItsHeaderMendedToTheFramesPresent)
{
    lyrax::test::ScopedLogCapture log;
    auto control = std::make_shared<StreamControl>();
    control->loseFrom = 100001; // not on a frame boundary
    useTestStream (control);
    ASSERT_TRUE (processor.startCapture (captureFile()));
    play ((int64_t) kRate * 2);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (countLines (log, "header now counts"), 1);
    EXPECT_EQ (log.lines().size(), 1);
    const auto contents = WavContents::read (captureFile());
    ASSERT_TRUE (contents.readable);
    EXPECT_EQ (contents.samples.getNumSamples(), outcome.framesInFile);
    EXPECT_LT (outcome.framesInFile, 100000 / 4);
    // RIFF chunks are padded to an even length, so the odd cut at byte 100001 must not be left in
    // the file size.
    EXPECT_EQ (captureFile().getSize() % 2, 0);
    EXPECT_EQ (expectAligned (contents), 0);
}

TEST_F (CaptureAudioProcessorTest, AFullDeviceIsLoggedOnceAndNoFileIsClaimed)
{
    lyrax::test::ScopedLogCapture log;
    // On Linux /dev/full can be opened but fails writes as a full disk does, so the start succeeds
    // and the failure shows only while writing.
    ASSERT_TRUE (processor.startCapture (juce::File ("/dev/full")));
    play ((int64_t) kRate);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (countLines (log, "failed"), 1);
    EXPECT_FALSE (outcome.fileExists);
    EXPECT_EQ (outcome.framesInFile, 0);
    // Counting goes on after the write failed: capturedFrames tells what was delivered,
    // framesInFile what the file holds.
    EXPECT_EQ (outcome.capturedFrames, (int64_t) kRate);
}

TEST_F (CaptureAudioProcessorTest, AFileWhoseFolderWasDeletedIsReportedGone)
{
    const auto subFolder = folder.getChildFile ("captures");
    ASSERT_TRUE (subFolder.createDirectory());
    ASSERT_TRUE (processor.startCapture (subFolder.getChildFile ("take.wav")));
    play ((int64_t) kRate);
    // On POSIX systems an open file can be deleted and written to further, so the second play
    // still counts its frames though the file has no name left.
    ASSERT_TRUE (subFolder.deleteRecursively());
    play ((int64_t) kRate);

    const auto outcome = processor.stopCapture();
    EXPECT_FALSE (outcome.fileExists);
    EXPECT_EQ (outcome.capturedFrames, (int64_t) kRate * 2);
}

TEST_F (CaptureAudioProcessorTest, FrameCountsPassTwoToTheThirtyFirstWithoutWrapping)
{
    // This is 2147483548, 100 below 2^31. Two blocks add 256 and give 2147483804, which a 32-bit
    // signed count could not hold. The shift is done in 64 bits, as 1 << 31 does not fit an int.
    const int64_t start = (int64_t { 1 } << 31) - 100;
    processor.setInitialCapturedFramesForTesting (start);
    ASSERT_TRUE (processor.startCapture (captureFile()));
    play (2 * kBlock);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (outcome.capturedFrames, start + 2 * kBlock);
    EXPECT_EQ (outcome.framesInFile, 2 * kBlock);
}

TEST_F (CaptureAudioProcessorTest, SilentBlocksAndMissingChannelsBecomeSilenceInTheFile)
{
    ASSERT_TRUE (processor.startCapture (captureFile()));

    juce::AudioBuffer<float> cleared (2, kBlock);
    cleared.clear();
    juce::AudioBuffer<float> mono (1, kBlock);
    mono.clear();
    for (int i = 0; i < kBlock; ++i)
        mono.setSample (0, i, 0.25f);

    processor.processBlock (cleared);
    // One channel for a processor prepared for two: the left is kept and the right becomes
    // silence.
    processor.processBlock (mono);
    processor.stopCapture();

    const auto contents = WavContents::read (captureFile());
    ASSERT_EQ (contents.samples.getNumSamples(), 2 * kBlock);
    EXPECT_EQ (contents.samples.getMagnitude (0, 0, kBlock), 0.0f);
    EXPECT_EQ (contents.samples.getMagnitude (1, 0, 2 * kBlock), 0.0f);
    EXPECT_NEAR (contents.samples.getSample (0, kBlock + 5), 0.25f, 1.0 / 32767);
}

TEST_F (CaptureAudioProcessorTest, ABlockWhileNotCapturingChangesNothing)
{
    juce::AudioBuffer<float> block (2, kBlock);
    IndexedAudio::fill (block, 0);
    processor.processBlock (block);
    EXPECT_EQ (processor.getCapturedFrames(), 0);
    EXPECT_EQ (processor.getQueuedFrames(), 0);
}

TEST_F (CaptureAudioProcessorTest, TheWriterIsRefusedWithoutAStreamAChannelOrARate)
{
    struct Case
    {
        const char* what;
        double rate;
        int channels;
        bool streamOpens;
    };
    // Each case spoils one condition and keeps the other two good, so a refusal has one possible
    // cause.
    for (const auto& c : { Case { "stream", kRate, 2, false }, Case { "channels", kRate, 0, true },
                           Case { "rate", 0.0, 2, true } })
    {
        SCOPED_TRACE (c.what);
        CaptureAudioProcessor idle;
        idle.prepareToPlay (c.rate, c.channels);
        if (! c.streamOpens)
            idle.setStreamOpener ([] (const juce::File&) { return nullptr; });

        EXPECT_FALSE (idle.startCapture (captureFile (juce::String (c.what) + ".wav")));
        EXPECT_FALSE (idle.isCapturing());
        juce::AudioBuffer<float> block (2, kBlock);
        idle.processBlock (block);
        EXPECT_EQ (idle.getCapturedFrames(), 0);
        EXPECT_EQ (idle.stopCapture().file, juce::File());
    }
}

TEST_F (CaptureAudioProcessorTest, StartingAndPreparingWhileCapturingChangeNothing)
{
    ASSERT_TRUE (processor.startCapture (captureFile ("first.wav")));
    play (kBlock * 10);
    // Ignored while capturing: the file keeps its 48000 Hz and two channels.
    processor.prepareToPlay (44100.0, 1);
    // Returns true since a capture is running, but the file stays the first one.
    EXPECT_TRUE (processor.startCapture (captureFile ("second.wav")));
    play (kBlock * 10);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (outcome.file, captureFile ("first.wav"));
    EXPECT_FALSE (captureFile ("second.wav").exists());
    const auto contents = WavContents::read (captureFile ("first.wav"));
    EXPECT_EQ (contents.sampleRate, kRate);
    EXPECT_EQ (contents.samples.getNumSamples(), kBlock * 20);
    EXPECT_EQ (expectAligned (contents), 0);
}

TEST_F (CaptureAudioProcessorTest, ASecondCaptureStartsFromAnEmptyRing)
{
    ASSERT_TRUE (processor.startCapture (captureFile ("first.wav")));
    play (kBlock * 100);
    processor.stopCapture();

    // Restarts the index so that frame 0 of the second file holds index 0. Anything left in the
    // ring from the first take, which was twice as long, would show up as a frame out of place.
    nextFrame = 0;
    ASSERT_TRUE (processor.startCapture (captureFile ("second.wav")));
    play (kBlock * 50);
    const auto outcome = processor.stopCapture();

    EXPECT_EQ (outcome.framesInFile, kBlock * 50);
    EXPECT_EQ (expectAligned (WavContents::read (captureFile ("second.wav"))), 0);
}
} // namespace
