/*
 * Checks SpeexResamplingSource, which pulls from an input at one rate and delivers at another, by
 * feeding it a constant level. Every settled output sample then has one known value whatever the
 * rates, so gaps and mixed-up channels show as wrong numbers. The input also logs each request it
 * gets, which lets the tests see how much was pulled for a block and whether samples were left
 * over from the one before.
 */
#include "analysis/SpeexResamplingSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A source of a constant value that records what it was asked for. */
class RecordingSource : public juce::AudioSource
{
public:
    explicit RecordingSource (float valueToProduce)
        : value (valueToProduce)
    {}

    void prepareToPlay (int samplesPerBlock, double rate) override
    {
        preparedBlockSize = samplesPerBlock;
        preparedRate = rate;
    }

    void releaseResources() override { ++released; }

    // Adds the channel index to the level, so with 0.25 channel 0 carries 0.25 and channel 1
    // carries 1.25, and a swap or mix of channels shows.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        requests.push_back (info.numSamples);
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (channel, info.startSample),
                                               value + static_cast<float> (channel), info.numSamples);
    }

    float value;
    int preparedBlockSize = 0;
    double preparedRate = 0.0;
    int released = 0;
    std::vector<int> requests;
};

// Far from the level the input produces in the test that uses it, and exact in float, so it can be
// compared with EXPECT_EQ.
constexpr float kUntouched = 7.0f;
} // namespace

TEST (SpeexResamplingSource, AsksItsInputForTheSamplesOneBlockNeeds)
{
    RecordingSource input (0.5f);
    SpeexResamplingSource source (&input, false, 2, 48000.0, 44100.0);
    EXPECT_NEAR (source.getRatio(), 1.08843537414966, 1e-12);

    source.prepareToPlay (512, 44100.0);
    // The ratio is input rate over output rate, so 512 output samples need 512 * 48000 / 44100 =
    // 557.3 input samples, rounded up to 558.
    EXPECT_EQ (input.preparedBlockSize, 558);
    EXPECT_NEAR (input.preparedRate, 48000.0, 1e-9);

    juce::AudioBuffer<float> output (2, 512);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (output));

    ASSERT_FALSE (input.requests.empty());
    EXPECT_EQ (input.requests.front(), 558);
}

TEST (SpeexResamplingSource, StreamsBlocksThatLineUpWithTheInput)
{
    // Rates both ways, with odd block sizes: after the filter settles, every output sample
    // carries the input's constant level on each channel.
    const double rates[][2] = { { 48000.0, 44100.0 }, { 44100.0, 48000.0 }, { 22050.0, 44100.0 } };

    for (const auto& rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate[0] << " -> " << rate[1]);
        RecordingSource input (0.25f);
        SpeexResamplingSource source (&input, false, 2, rate[0], rate[1]);
        source.prepareToPlay (300, rate[1]);

        juce::AudioBuffer<float> output (2, 300);
        for (int block = 0; block < 20; ++block)
        {
            // Wipes the previous block, so a sample left unwritten reads as 0 and not as a level
            // that looks right.
            output.clear();
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 0, block % 2 == 0 ? 300 : 217));
        }

        EXPECT_NEAR (output.getSample (0, 100), 0.25f, 1e-3f);
        EXPECT_NEAR (output.getSample (1, 216), 1.25f, 1e-3f);
        // Input pulled but not yet used must not pile up from block to block.
        EXPECT_LT (source.getBufferedSamples(), 64);
    }
}

TEST (SpeexResamplingSource, RendersABlockLargerThanAnnouncedCompletely)
{
    RecordingSource input (0.5f);
    SpeexResamplingSource source (&input, false, 1, 48000.0, 44100.0);
    source.prepareToPlay (128, 44100.0);

    // Lets the filter settle first, so the big block is expected at full level from its first
    // sample.
    juce::AudioBuffer<float> warmUp (1, 128);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (warmUp));

    juce::AudioBuffer<float> output (1, 4096);
    output.clear();
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (output));

    for (int i = 0; i < output.getNumSamples(); i += 97)
        ASSERT_NEAR (output.getSample (0, i), 0.5f, 1e-3f) << "at " << i;
    // The loop's steps of 97 end at 4074 and miss the last sample.
    EXPECT_NEAR (output.getSample (0, 4095), 0.5f, 1e-3f);
}

TEST (SpeexResamplingSource, FillsOnlyItsOwnChannelsFromTheStartSample)
{
    RecordingSource input (0.5f);
    SpeexResamplingSource source (&input, false, 1, 48000.0, 44100.0);
    source.prepareToPlay (256, 44100.0);

    juce::AudioBuffer<float> output (3, 300);
    for (int channel = 0; channel < 3; ++channel)
        juce::FloatVectorOperations::fill (output.getWritePointer (channel), kUntouched, 300);

    // 44 + 256 = 300, so the block ends exactly with the buffer, and sample 43 is the last one
    // that must stay as it was.
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 44, 256));

    EXPECT_EQ (output.getSample (0, 43), kUntouched);
    EXPECT_NEAR (output.getSample (0, 200), 0.5f, 1e-3f);
    for (int channel = 1; channel < 3; ++channel)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (output.getSample (channel, i), kUntouched);
}

TEST (SpeexResamplingSource, ResetContinuesFromSilentHistory)
{
    RecordingSource input (1.0f);
    SpeexResamplingSource source (&input, false, 1, 48000.0, 44100.0);

    // Straight after construction the filter's leading zeros are skipped: the output
    // starts at the input's first samples (not prepared, so the buffer grows once).
    juce::AudioBuffer<float> output (1, 512);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
    EXPECT_GT (output.getSample (0, 0), 0.5f);

    source.Reset();
    EXPECT_EQ (source.getBufferedSamples(), 0);

    // Drops the requests from before the reset, so front() is the first one after it.
    input.requests.clear();
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (output));

    // Nothing is left over, so the first pass asks for a whole block's input again; the
    // filter starts from zeros and its leading zeros are not skipped a second time.
    EXPECT_EQ (input.requests.front(), 558);
    EXPECT_NEAR (output.getSample (0, 0), 0.0f, 1e-3f);
    EXPECT_NEAR (output.getSample (0, 500), 1.0f, 1e-2f);
}

TEST (SpeexResamplingSource, ReleasesItsInputAndDeletesItOnlyWhenOwned)
{
    RecordingSource kept (0.0f);
    {
        SpeexResamplingSource source (&kept, false, 1, 48000.0, 44100.0);
        source.prepareToPlay (64, 44100.0);
        source.releaseResources();
    }
    // Still one call after the source is gone: its destructor does not release the input a second
    // time.
    EXPECT_EQ (kept.released, 1);

    struct CountingSource : RecordingSource
    {
        explicit CountingSource (int& counter)
            : RecordingSource (0.0f),
              deleted (counter)
        {}
        // Counts through a reference to a variable outside the object, as a member would be gone
        // with it.
        ~CountingSource() override { ++deleted; }
        int& deleted;
    };

    int deletions = 0;
    {
        SpeexResamplingSource source (new CountingSource (deletions), true, 1, 48000.0, 44100.0);
    }
    EXPECT_EQ (deletions, 1);
}
