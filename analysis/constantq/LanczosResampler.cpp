/*
 * Resamples a sequence by a power of two with a two-lobe windowed sinc. The constructor tabulates
 * normalised weights, and resample only multiplies and adds, so one instance can serve many calls.
 * The sign of the ratio picks the mode: zero or more decimates and positions count input samples,
 * negative interpolates and positions count output steps. A caller asks getFirstInput and
 * getLastInput which inputs a run needs, fills them, then calls resample with the same position
 * and count.
 */
#include "analysis/constantq/LanczosResampler.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace lyrax
{
LanczosResampler::LanczosResampler (int ratio)
    : ratioLog2 (ratio),
      factor (1 << std::abs (ratio))
{
    jassert (std::abs (ratio) < 24);

    // The kernel is stretched over factor inputs. With ratio 2, factor is 4 and 15 taps run from
    // offset -7 to 7.
    if (ratioLog2 >= 0)
    {
        // Input samples strictly inside ±2D; the ones at ±2D have zero weight.
        taps = 4 * factor - 1;
        firstTapOffset = 1 - 2 * factor;
        weights.resize (static_cast<size_t> (taps));
        double sum = 0.0;
        for (int tap = 0; tap < taps; ++tap)
            sum += kernel (static_cast<double> (firstTapOffset + tap) / factor);
        // Dividing by the sum makes the weights add up to 1, so a constant input keeps its level.
        for (int tap = 0; tap < taps; ++tap)
            weights[static_cast<size_t> (tap)] = static_cast<float> (kernel (static_cast<double> (firstTapOffset + tap) / factor) / sum);
        return;
    }

    // Between input samples i and i + 1 the kernel reaches i - 1 to i + 2.
    taps = 4;
    firstTapOffset = -1;
    weights.resize (static_cast<size_t> (factor * taps));
    // One set of four weights per fractional position, stored back to back in phase order, as
    // resample indexes them.
    for (int phase = 0; phase < factor; ++phase)
    {
        const double fraction = static_cast<double> (phase) / factor;
        double sum = 0.0;
        for (int tap = 0; tap < taps; ++tap)
            sum += kernel (fraction - (firstTapOffset + tap));
        for (int tap = 0; tap < taps; ++tap)
            weights[static_cast<size_t> (phase * taps + tap)] = static_cast<float> (kernel (fraction - (firstTapOffset + tap)) / sum);
    }
}

double LanczosResampler::kernel (double x)
{
    // The formula below would be 0 / 0 here; 1 is its limit.
    if (x == 0.0)
        return 1.0;
    if (std::abs (x) >= 2.0)
        return 0.0;
    const double px = juce::MathConstants<double>::pi * x;
    return 2.0 * std::sin (px) * std::sin (px / 2.0) / (px * px);
}

int64_t LanczosResampler::getFirstInput (int64_t firstPosition) const noexcept
{
    const int64_t sample = ratioLog2 >= 0 ? firstPosition : firstPosition >> -ratioLog2;
    return sample + firstTapOffset;
}

// The range is inclusive and count must be at least 1. With ratio 2, position 8 and count 3, the
// last output sits at 16 and the inputs are 1 to 23.
int64_t LanczosResampler::getLastInput (int64_t firstPosition, int count) const noexcept
{
    const int64_t lastPosition = ratioLog2 >= 0 ? firstPosition + static_cast<int64_t> (count - 1) * factor
                                                : firstPosition + count - 1;
    const int64_t sample = ratioLog2 >= 0 ? lastPosition : lastPosition >> -ratioLog2;
    return sample + firstTapOffset + taps - 1;
}

int LanczosResampler::getReach (int ratio) noexcept
{
    // Decimation: 2D - 1 taps either side; interpolation: one before, two after.
    return ratio >= 0 ? (2 << ratio) - 1 : 2;
}

void LanczosResampler::resample (const float* input, int64_t firstPosition, float* output, int count) const noexcept
{
    if (ratioLog2 >= 0)
    {
        // Four outputs at a time: their sums are independent, so they do not wait on
        // each other's additions.
        const float* w = weights.data();
        const float* x = input + firstPosition + firstTapOffset;
        int i = 0;
        for (; i + 4 <= count; i += 4, x += 4 * factor)
        {
            float sum0 = 0.0f, sum1 = 0.0f, sum2 = 0.0f, sum3 = 0.0f;
            for (int tap = 0; tap < taps; ++tap)
            {
                sum0 += w[tap] * x[tap];
                sum1 += w[tap] * x[tap + factor];
                sum2 += w[tap] * x[tap + 2 * factor];
                sum3 += w[tap] * x[tap + 3 * factor];
            }
            output[i] = sum0;
            output[i + 1] = sum1;
            output[i + 2] = sum2;
            output[i + 3] = sum3;
        }
        // The remaining zero to three outputs; x already points at the next one.
        for (; i < count; ++i, x += factor)
        {
            float sum = 0.0f;
            for (int tap = 0; tap < taps; ++tap)
                sum += w[tap] * x[tap];
            output[i] = sum;
        }
        return;
    }

    const int shift = -ratioLog2;
    for (int i = 0; i < count; ++i)
    {
        // The shift rounds down and the mask takes the matching phase, also for negative
        // positions. With shift 2, position 7 gives sample 1 and phase 3, reading inputs 0 to 3.
        const int64_t position = firstPosition + i;
        const float* x = input + (position >> shift) + firstTapOffset;
        const float* w = weights.data() + (position & (factor - 1)) * taps;
        output[i] = w[0] * x[0] + w[1] * x[1] + w[2] * x[2] + w[3] * x[3];
    }
}
} // namespace lyrax
