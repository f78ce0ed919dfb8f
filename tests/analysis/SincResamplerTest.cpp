/*
 * Holds the project's own sinc resampler to the speexdsp library by running both side by side over
 * many rate pairs. First the setup is compared: reduced ratio, latency and filter length. Then
 * both get the same random input in calls of random size and must consume and produce the same
 * counts, with sample values within a fixed bound.
 */
#include "analysis/SincResampler.h"

#include <gtest/gtest.h>
#include <speex/speex_resampler.h>

#include <memory>
#include <random>
#include <vector>

using lyrax::SincResampler;

namespace
{
// Frees the library's state also when a failed ASSERT leaves the test early.
struct SpeexDeleter
{
    void operator() (SpeexResamplerState* state) const { speex_resampler_destroy (state); }
};

using SpeexState = std::unique_ptr<SpeexResamplerState, SpeexDeleter>;

SpeexState makeSpeex (std::uint32_t in, std::uint32_t out)
{
    int error = 0;
    // One channel, with the rates doubling as the ratio, at quality 4; the filter lengths can only
    // match if the core uses the same quality.
    return SpeexState (speex_resampler_init_frac (1, in, out, in, out, 4, &error));
}

/** The rate pairs the tests hold the core to the system library with. */
const std::pair<std::uint32_t, std::uint32_t> ratePairs[] = {
    { 44100, 48000 },
    { 48000, 44100 },
    { 48000, 96000 },
    { 96000, 48000 },
    { 22050, 48000 },
    { 8000, 48000 },
    { 48000, 8000 },
    { 44100, 47999 },
    { 48000, 44101 },
    { 48000, 48000 },
    { 11025, 44100 },
    { 192000, 44100 },
    { 44100, 16000 },
    { 7, 3 },
};

/** Largest difference allowed between the core's output and the library's for signals
    within ±1: the library approximates its window from a table and, for large
    denominators (44.1 -> 48 kHz), its filter rows from a coarse table; the core
    computes both. Where the library precomputes its rows the two agree within 1e-5. */
constexpr float outputBound = 4e-4f;
} // namespace

TEST (SincResampler, SetsUpTheSameRatioAndFilterLengthAsTheSystemLibrary)
{
    for (const auto& [in, out] : ratePairs)
    {
        auto speex = makeSpeex (in, out);
        spx_uint32_t num = 0, den = 0;
        // The library reduces the ratio, for example 48000 and 44100 to 160 and 147, and the core
        // has to do the same.
        speex_resampler_get_ratio (speex.get(), &num, &den);
        SincResampler core (1, in, out);
        EXPECT_EQ (core.getRatioNum(), num) << in << " -> " << out;
        EXPECT_EQ (core.getRatioDen(), den) << in << " -> " << out;
        EXPECT_EQ (core.getInputLatency(), speex_resampler_get_input_latency (speex.get())) << in << " -> " << out;
        EXPECT_EQ (core.getFilterLength(), 2 * speex_resampler_get_input_latency (speex.get()));
    }
}

TEST (SincResampler, ConsumesAndProducesAsTheSystemLibraryWithinTheBound)
{
    for (const auto& [in, out] : ratePairs)
    {
        for (const bool skip : { false, true })
        {
            auto speex = makeSpeex (in, out);
            SincResampler core (1, in, out);
            // Has to happen before the first samples are processed, and on both sides, or their
            // outputs would be shifted against each other.
            if (skip)
            {
                speex_resampler_skip_zeros (speex.get());
                core.skipZeros();
            }

            // A fixed seed, so a failure repeats with the same input and call sizes.
            std::mt19937 random (in + out + (skip ? 1u : 0u));
            std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
            std::vector<float> input (30000);
            for (auto& x : input)
                x = sample (random);

            size_t read = 0;
            float worst = 0.0f;
            long long producedTotal = 0;
            for (int call = 0; call < 200 && read < input.size(); ++call)
            {
                // Input length and output room are drawn separately and may be zero, so that
                // sometimes the input runs out first and sometimes the room.
                const auto inLength = static_cast<std::uint32_t> (std::min<size_t> (random() % 700, input.size() - read));
                const auto outLength = static_cast<std::uint32_t> (random() % 700);
                // The extra element keeps the buffers non-empty when the room is zero.
                std::vector<float> expected (outLength + 1), actual (outLength + 1);
                spx_uint32_t speexIn = inLength, speexOut = outLength;
                // The lengths work both ways: they go in as what is available and come back as
                // what was consumed and written.
                speex_resampler_process_float (speex.get(), 0, input.data() + read, &speexIn, expected.data(), &speexOut);
                std::uint32_t coreIn = inLength, coreOut = outLength;
                core.process (0, input.data() + read, coreIn, actual.data(), coreOut);

                // Stops the test at once, because both sides continue from the same input position
                // and later calls would mean nothing after a mismatch.
                ASSERT_EQ (coreIn, speexIn) << in << " -> " << out << " call " << call;
                ASSERT_EQ (coreOut, speexOut) << in << " -> " << out << " call " << call;
                for (std::uint32_t i = 0; i < coreOut; ++i)
                    worst = std::max (worst, std::abs (actual[i] - expected[i]));
                // Advances by what was consumed, not by what was offered, so input left over for
                // lack of room is offered again.
                read += coreIn;
                producedTotal += coreOut;
            }

            EXPECT_LT (worst, outputBound) << in << " -> " << out << (skip ? " skipping zeros" : "");
            // Makes sure the bound was tested on a real amount of output.
            EXPECT_GT (producedTotal, 1000);
        }
    }
}
