#include "analysis/constantq/LanczosResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using lyrax::LanczosResampler;

TEST (LanczosResampler, KernelIsLanczosTwo)
{
    EXPECT_DOUBLE_EQ (LanczosResampler::kernel (0.0), 1.0);
    for (double x : { -2.0, -1.0, 1.0, 2.0, 2.5, -3.0 })
        EXPECT_NEAR (LanczosResampler::kernel (x), 0.0, 1e-15) << x;
    // sinc (0.5) · sinc (0.25)
    EXPECT_NEAR (LanczosResampler::kernel (0.5), (2.0 / M_PI) * std::sin (M_PI / 4) / (M_PI / 4), 1e-12);
    EXPECT_DOUBLE_EQ (LanczosResampler::kernel (-0.7), LanczosResampler::kernel (0.7));
}

// Every output reads only the inputs the resampler reports, keeps a constant signal
// constant, and decimation averages away what interpolation keeps.
TEST (LanczosResampler, ReadsOnlyItsReportedInputsAndKeepsConstantsForEveryRatio)
{
    for (int ratioLog2 = -4; ratioLog2 <= 4; ++ratioLog2)
    {
        SCOPED_TRACE (ratioLog2);
        const LanczosResampler resampler (ratioLog2);
        const int64_t firstPosition = 40;
        const int count = 13;
        const auto first = resampler.getFirstInput (firstPosition);
        const auto last = resampler.getLastInput (firstPosition, count);
        ASSERT_GE (first, 0);

        // Within the reach the block margins are sized by.
        const int64_t firstSample = ratioLog2 >= 0 ? firstPosition : firstPosition >> -ratioLog2;
        const int64_t lastSample = ratioLog2 >= 0 ? firstPosition + (count - 1) * (int64_t { 1 } << ratioLog2)
                                                  : (firstPosition + count - 1) >> -ratioLog2;
        EXPECT_GE (first, firstSample - LanczosResampler::getReach (ratioLog2));
        EXPECT_LE (last, lastSample + LanczosResampler::getReach (ratioLog2));

        // Poison everything outside the reported range.
        std::vector<float> input (static_cast<size_t> (last + 40), std::numeric_limits<float>::quiet_NaN());
        for (auto i = first; i <= last; ++i)
            input[static_cast<size_t> (i)] = 0.75f;

        std::vector<float> output (count);
        resampler.resample (input.data(), firstPosition, output.data(), count);
        for (float value : output)
            EXPECT_NEAR (value, 0.75f, 1e-6f);
    }
}

TEST (LanczosResampler, InterpolationPassesThroughInputSamplesAndDecimationLowPasses)
{
    std::vector<float> input (64);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i % 2 == 0) ? 1.0f : -1.0f; // the highest frequency there is

    // Every fourth output of a 4x interpolation lies on an input sample.
    const LanczosResampler interpolator (-2);
    std::vector<float> fine (16);
    interpolator.resample (input.data(), 4 * 20, fine.data(), 16);
    for (size_t i = 0; i < fine.size(); i += 4)
        EXPECT_NEAR (fine[i], input[20 + i / 4], 1e-6f);

    // Halving the rate removes it almost entirely.
    const LanczosResampler decimator (1);
    std::vector<float> coarse (8);
    decimator.resample (input.data(), 20, coarse.data(), 8);
    for (float value : coarse)
        EXPECT_LT (std::abs (value), 0.05f);
}
