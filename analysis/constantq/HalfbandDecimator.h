#pragma once

#include <array>
#include <cstdint>

namespace lyrax
{
/** Halves a sample rate with a zero-phase half-band low-pass filter.

    Output sample n lies at input sample 2n. The filter passes up to 0.135 of the input
    rate (ripple below 2e-5) and stops from 0.365 on (about 99 dB down), so the octave
    levels of the constant-Q analysis keep their bands, up to 0.27 of their own rate,
    free of aliases. Immutable after construction; any thread.
*/
class HalfbandDecimator
{
public:
    /** How far the filter reaches either side of its centre, in input samples. */
    static constexpr int reach = 15;

    /** The output is free of aliases up to this fraction of its own sample rate. */
    static constexpr double cleanBandTop = 0.27;

    /** Where the output of a signal that may be non-zero from input sample `begin` up
        to `end` (exclusive) may be non-zero, in output samples. */
    static int64_t outputBegin (int64_t begin) noexcept;
    static int64_t outputEnd (int64_t end) noexcept;

    HalfbandDecimator();

    /** Writes `count` outputs. `centre` points at the input sample of the first output;
        input samples centre[-reach] to centre[2 * (count - 1) + reach] must be readable. */
    void process (const float* centre, float* output, int64_t count) const noexcept;

private:
    // The taps at odd offsets ±1, ±3, … ±reach; the even ones are zero but the centre.
    static constexpr int numPairs = (reach + 1) / 2;
    std::array<float, numPairs> oddTaps {};
    float centreTap = 0.5f;
};
} // namespace lyrax
