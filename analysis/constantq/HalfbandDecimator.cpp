#include "analysis/constantq/HalfbandDecimator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace lyrax
{
namespace
{
    // Kaiser window shape for about 100 dB of stop-band attenuation.
    constexpr double kaiserBeta = 10.0;

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 50; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }
} // namespace

HalfbandDecimator::HalfbandDecimator()
{
    // Windowed sinc with its cut-off at a quarter of the input rate.
    double sum = centreTap;
    for (int pair = 0; pair < numPairs; ++pair)
    {
        const int offset = 2 * pair + 1;
        const double sinc = std::sin (juce::MathConstants<double>::halfPi * offset) / (juce::MathConstants<double>::pi * offset);
        const double position = static_cast<double> (offset) / (reach + 1);
        const double window = besselI0 (kaiserBeta * std::sqrt (1.0 - position * position)) / besselI0 (kaiserBeta);
        oddTaps[static_cast<size_t> (pair)] = static_cast<float> (sinc * window);
        sum += 2.0 * sinc * window;
    }

    // Unity gain at DC.
    centreTap = static_cast<float> (centreTap / sum);
    for (auto& tap : oddTaps)
        tap = static_cast<float> (tap / sum);
}

int64_t HalfbandDecimator::outputBegin (int64_t begin) noexcept
{
    // The first n with 2n + reach >= begin.
    const int64_t twice = begin - reach;
    return twice >= 0 ? (twice + 1) / 2 : -((-twice) / 2);
}

int64_t HalfbandDecimator::outputEnd (int64_t end) noexcept
{
    // One past the last n with 2n - reach <= end - 1.
    const int64_t twice = end - 1 + reach;
    return (twice >= 0 ? twice / 2 : -((-twice + 1) / 2)) + 1;
}

void HalfbandDecimator::process (const float* centre, float* output, int64_t count) const noexcept
{
    // The odd taps only ever meet odd input samples and the centre tap even ones:
    // split into two contiguous runs, every output is the same short sum over them,
    // which the compiler unrolls and vectorises across outputs.
    constexpr int64_t chunk = 256;
    std::array<float, chunk> even;
    // Outputs i of a chunk read odd[i] to odd[i + 2 numPairs - 1]: the last odd input
    // sample read is centre[2 (count - 1) + reach], as the header promises.
    std::array<float, chunk + 2 * numPairs - 1> odd;

    for (int64_t done = 0; done < count; done += chunk)
    {
        const auto n = std::min (chunk, count - done);
        const float* x = centre + 2 * done;

        for (int64_t i = 0; i < n; ++i)
            even[static_cast<size_t> (i)] = x[2 * i];
        // odd[k] = x[2 (k - numPairs) + 1]
        for (int64_t k = 0; k < n + 2 * numPairs - 1; ++k)
            odd[static_cast<size_t> (k)] = x[2 * (k - numPairs) + 1];

        // Offset 2q + 1 reads x[2i - 2q - 1] = odd[i + numPairs - q - 1] and
        // x[2i + 2q + 1] = odd[i + numPairs + q].
        float* y = output + done;
        for (int64_t i = 0; i < n; ++i)
        {
            float sum = centreTap * even[static_cast<size_t> (i)];
            for (int pair = 0; pair < numPairs; ++pair)
                sum += oddTaps[static_cast<size_t> (pair)]
                       * (odd[static_cast<size_t> (i + numPairs - pair - 1)] + odd[static_cast<size_t> (i + numPairs + pair)]);
            y[i] = sum;
        }
    }
}

} // namespace lyrax
