#pragma once

#include <cstdint>
#include <vector>

namespace lyrax
{
/** Resamples a sequence by a power-of-two ratio with the Lanczos-2 kernel.

    Made for ratioLog2 = log2 (output spacing / input spacing). For ratioLog2 ≥ 0 the
    output is decimated by D = 2^ratioLog2: the kernel is stretched D times, so it also
    low-passes, and output positions are counted in input samples, one output every D
    of them. For ratioLog2 < 0 the input is interpolated U = 2^-ratioLog2 times and
    positions are counted in 1/U input samples, one output per position. Kernel weights
    are normalised to sum to 1. Immutable after construction; any thread.
*/
class LanczosResampler
{
public:
    explicit LanczosResampler (int ratioLog2);

    /** The first and last input sample that `count` outputs from `firstPosition` read. */
    int64_t getFirstInput (int64_t firstPosition) const noexcept;
    int64_t getLastInput (int64_t firstPosition, int count) const noexcept;

    /** How far outputs read either side of their position, in input samples, at most. */
    static int getReach (int ratioLog2) noexcept;

    /** Writes `count` outputs from `firstPosition` on; `input[i]` is input sample i. */
    void resample (const float* input, int64_t firstPosition, float* output, int count) const noexcept;

    /** The Lanczos-2 kernel, sinc (x) · sinc (x / 2) inside |x| < 2. */
    static double kernel (double x);

private:
    int ratioLog2;
    int factor;                 // D or U
    int taps;                   // per output
    int firstTapOffset;         // of the first tap, from the position's (floor) input sample
    std::vector<float> weights; // decimation: one row of taps; interpolation: one row per phase
};
} // namespace lyrax
