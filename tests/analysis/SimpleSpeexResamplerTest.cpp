/*
 * Tests the resampler that converts a signal either whole, with `process`, or piece by piece, with
 * `processNext`. The output length is computed from the rates as given, while the filter runs at
 * rates truncated to whole hertz, so several cases use fractional rates to tell the two apart. The
 * filter keeps its state between pieces, which is why pieces must be fed in order to one resampler
 * and a new signal gets a new one in these tests. Its delay is not compensated, so output starts
 * late and the end of the signal is not flushed out.
 */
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

    // With truncated rates the second case would give 100000. The halves show the rounding: 73.5
    // goes up to 74, but 220.5 goes down to 220.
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
    // The click is expected near 4836 · 0.91875 = 4443.1. Without the delay it would be at 4410,
    // far outside the tolerance of one sample.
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
    // Far enough from both ends for the filter to see only the constant input.
    EXPECT_NEAR (output[2000], 0.25f, 1e-3f);
}

TEST (SimpleSpeexResampler, ARateBelowOneHertzYieldsSilenceOfTheComputedLength)
{
    std::vector<float> input (10, 1.0f);
    // The input rate truncates to zero, which leaves nothing to filter with, but the length still
    // follows the given rates: 10 · 2 / 0.5 = 40.
    SimpleSpeexResampler resampler (0.5, 2.0);

    std::vector<float> output;
    resampler.process (input.data(), input.size(), output);

    EXPECT_EQ (output, std::vector<float> (40, 0.0f));
}

TEST (SimpleSpeexResampler, RefusesALengthBeyondTheAddressableCount)
{
    // 1000 · 44100 / 1e-300 is about 4.4e307, which a double can hold but a size_t cannot.
    SimpleSpeexResampler resampler (1e-300, 44100.0);
    EXPECT_THROW (resampler.getOutputLength (1000), std::length_error);
}

TEST (SimpleSpeexResampler, ASignalFedInPiecesYieldsWhatOneCallOverTheWholeYields)
{
    struct Case
    {
        double inRate;
        size_t pieceLength;
    };

    // Pieces of one sample, of odd lengths and of the analysis's read chunk, at rates
    // below and above the output rate.
    const Case cases[] = { { 48000.0, 8192 }, { 48000.0, 1 }, { 96000.0, 1000 }, { 22050.0, 8191 }, { 8000.0, 333 } };

    std::vector<float> input (50000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.01f * static_cast<float> (i)) * (i % 7 == 0 ? 1.0f : 0.3f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inRate << " Hz in pieces of " << c.pieceLength);

        std::vector<float> whole;
        SimpleSpeexResampler (c.inRate, 44100.0).process (input.data(), input.size(), whole);

        SimpleSpeexResampler resampler (c.inRate, 44100.0);
        // Sized for the whole signal and zeroed, because the delay keeps the last samples in the
        // filter and they are never written; the tail then has to equal that of the single call.
        std::vector<float> pieces (resampler.getOutputLength (input.size()), 0.0f);
        size_t written = 0;
        // Input moves by the piece length and output by what was actually written, which varies
        // from call to call. The last piece is shorter when the length does not divide 50000.
        for (size_t start = 0; start < input.size(); start += c.pieceLength)
            written += resampler.processNext (input.data() + start, std::min (c.pieceLength, input.size() - start),
                                              pieces.data() + written, pieces.size() - written);

        // Keeps the comparison from passing on two outputs that are mostly zeros.
        EXPECT_GT (written, pieces.size() * 9 / 10);
        EXPECT_EQ (pieces, whole); // bit for bit
    }
}

TEST (SimpleSpeexResampler, WritesNoMoreThanItsRoom)
{
    std::vector<float> input (4800, 0.5f);
    // One sample more than the room passed below; it must keep its -1. Unbounded, the input would
    // fill about 4410 samples.
    std::vector<float> output (101, -1.0f);

    SimpleSpeexResampler resampler (48000.0, 44100.0);
    EXPECT_EQ (resampler.processNext (input.data(), input.size(), output.data(), 100), 100u);
    EXPECT_EQ (output[100], -1.0f);
}
