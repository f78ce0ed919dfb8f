#include "analysis/constantq/HalfbandDecimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// The input ends exactly where process() may read last, right before a page that cannot
// be read: one sample too far faults at once, with or without a sanitizer.
TEST (HalfbandDecimator, ReadsNoInputBeyondTheReachOfItsLastOutput)
{
    const auto pageSize = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    auto* pages = static_cast<char*> (mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE (pages, MAP_FAILED);
    ASSERT_EQ (mprotect (pages + pageSize, pageSize, PROT_NONE), 0);

    for (const int64_t count : { 1, 7, 256, 300 })
    {
        SCOPED_TRACE (count);
        const auto readable = static_cast<size_t> (2 * (count - 1) + 2 * HalfbandDecimator::reach + 1);
        ASSERT_LE (readable * sizeof (float), pageSize);
        auto* input = reinterpret_cast<float*> (pages + pageSize) - readable;
        std::fill (input, input + readable, 1.0f);

        std::vector<float> output (static_cast<size_t> (count));
        HalfbandDecimator().process (input + HalfbandDecimator::reach, output.data(), count);

        // A constant passes at unity gain.
        for (const auto y : output)
            EXPECT_NEAR (y, 1.0f, 1e-5f);
    }

    munmap (pages, 2 * pageSize);
}
