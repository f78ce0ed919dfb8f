#include "analysis/SimpleSpeexResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

TEST (SimpleSpeexResampler, ComputesTheOutputLengthFromTheRatesAsGiven)
{
    struct Case
    {
        double inRate, outRate;
        size_t inputLength, outputLength;
    };

    const Case cases[] = {
        { 48000.0, 44100.0, 48000, 44100 },
        { 44100.5, 44100.0, 100000, 99999 }, // 99998.866...
        { 22050.0, 44100.0, 1001, 2002 },
        { 48000.0, 44100.0, 80, 74 },   // 73.5: halves round to even
        { 48000.0, 44100.0, 240, 220 }, // 220.5
        { 48000.0, 44100.0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inRate << " -> " << c.outRate << ", " << c.inputLength);
        SimpleSpeexResampler resampler (c.inRate, c.outRate);
        EXPECT_EQ (resampler.getOutputLength (c.inputLength), c.outputLength);
    }
}

TEST (SimpleSpeexResampler, ResamplesInOneCallLaggingByTheFiltersLatency)
{
    // A click at 0.1 s of a second at 48 kHz.
    std::vector<float> input (48000, 0.0f);
    input[4800] = 1.0f;

    SimpleSpeexResampler resampler (48000.0, 44100.0);
    std::vector<float> output;
    resampler.process (input.data(), input.size(), output);

    ASSERT_EQ (output.size(), 44100u);

    // No leading zeros are skipped: the click comes out late by the input latency of the
    // filter (36 input samples at quality 4 for this ratio).
    const auto loudest = std::max_element (output.begin(), output.end(),
                                           [] (float a, float b) { return std::abs (a) < std::abs (b); });
    const auto expected = (4800.0 + 36.0) * 44100.0 / 48000.0;
    EXPECT_NEAR (static_cast<double> (loudest - output.begin()), expected, 1.0);
}

TEST (SimpleSpeexResampler, LeavesAnEqualRateSignalDelayedButUnchangedInLength)
{
    std::vector<float> input (4096, 0.25f);
    SimpleSpeexResampler resampler (44100.5, 44100.0); // both truncate to 44100

    std::vector<float> output;
    resampler.process (input.data(), input.size(), output);

    EXPECT_EQ (output.size(), resampler.getOutputLength (input.size()));
    EXPECT_NEAR (output[2000], 0.25f, 1e-3f);
}

TEST (SimpleSpeexResampler, ARateBelowOneHertzYieldsSilenceOfTheComputedLength)
{
    std::vector<float> input (10, 1.0f);
    SimpleSpeexResampler resampler (0.5, 2.0);

    std::vector<float> output;
    resampler.process (input.data(), input.size(), output);

    EXPECT_EQ (output, std::vector<float> (40, 0.0f));
}

TEST (SimpleSpeexResampler, RefusesALengthBeyondTheAddressableCount)
{
    SimpleSpeexResampler resampler (1e-300, 44100.0);
    EXPECT_THROW (resampler.getOutputLength (1000), std::length_error);
}
