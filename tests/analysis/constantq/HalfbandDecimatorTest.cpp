#include "analysis/constantq/HalfbandDecimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using lyrax::HalfbandDecimator;

namespace
{
// The output level of a sine of unit amplitude at a fraction of the input rate.
double outputAmplitude (double frequency)
{
    const int count = 4000;
    const int margin = HalfbandDecimator::reach;
    std::vector<float> input (static_cast<size_t> (2 * count + 2 * margin));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float> (std::cos (2.0 * M_PI * frequency * static_cast<double> (i)));

    std::vector<float> output (count);
    HalfbandDecimator().process (input.data() + margin, output.data(), count);

    // Correlate with the sine at the output rate; at 0 Hz that is simply the mean.
    double inPhase = 0.0, quadrature = 0.0;
    for (int n = 0; n < count; ++n)
    {
        inPhase += output[static_cast<size_t> (n)] * std::cos (2.0 * M_PI * frequency * (2 * n + margin));
        quadrature += output[static_cast<size_t> (n)] * std::sin (2.0 * M_PI * frequency * (2 * n + margin));
    }
    const double scale = (frequency == 0.0 || frequency == 0.5) ? 1.0 : 2.0;
    return scale * std::hypot (inPhase, quadrature) / count;
}
} // namespace

TEST (HalfbandDecimator, KeepsTheCleanBandAndStopsWhatWouldAliasIntoIt)
{
    // Output rate fractions up to cleanBandTop are input fractions up to half of it.
    for (double frequency : { 0.0, 0.01, 0.05, 0.1, HalfbandDecimator::cleanBandTop / 2 })
        EXPECT_NEAR (outputAmplitude (frequency), 1.0, 2e-5) << frequency;

    // Whatever would fold onto the clean band is about 99 dB down.
    for (double frequency : { 0.5 - HalfbandDecimator::cleanBandTop / 2, 0.4, 0.45, 0.5 })
        EXPECT_LT (outputAmplitude (frequency), 2e-5) << frequency;
}

TEST (HalfbandDecimator, OutputRangeCoversEveryOutputTheInputReaches)
{
    struct Case
    {
        int64_t begin, end;
    };
    for (const Case c : { Case { 0, 100 }, Case { -7, 3 }, Case { 5, 6 }, Case { -20, -19 } })
    {
        const auto first = HalfbandDecimator::outputBegin (c.begin);
        const auto end = HalfbandDecimator::outputEnd (c.end);
        // The first output reaches the first input, the one before it does not; same at the end.
        EXPECT_GE (2 * first + HalfbandDecimator::reach, c.begin);
        EXPECT_LT (2 * (first - 1) + HalfbandDecimator::reach, c.begin);
        EXPECT_LE (2 * (end - 1) - HalfbandDecimator::reach, c.end - 1);
        EXPECT_GT (2 * end - HalfbandDecimator::reach, c.end - 1);
    }
}
