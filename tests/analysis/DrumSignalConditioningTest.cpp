#include "analysis/DrumSignalConditioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr size_t kBlock = DrumSignalConditioning::kGateBlockSize;

// With a loud block at 1.0 the gate opens at a block RMS of 0.001 and counts blocks at
// or below 0.0005 as quiet.
constexpr float kLoud = 1.0f;
constexpr float kMiddle = 0.0008f; // not loud enough to open, not quiet enough to close
constexpr float kQuiet = 0.0004f;

// A signal of whole gate blocks, one level each: 'L' loud, 'm' middle, 'q' quiet. No
// block is silent, so the blocks that survive the gate show which were active.
std::vector<float> blocksOf (const std::string& pattern)
{
    std::vector<float> signal;
    for (auto c : pattern)
        signal.insert (signal.end(), kBlock, c == 'L' ? kLoud : c == 'm' ? kMiddle
                                                                         : kQuiet);
    return signal;
}

// '#' for a block that kept a non-zero sample, '.' for a silenced one.
std::string survivingBlocks (const std::vector<float>& signal)
{
    std::string result;
    for (size_t start = 0; start < signal.size(); start += kBlock)
    {
        const auto end = signal.begin() + static_cast<std::ptrdiff_t> (std::min (start + kBlock, signal.size()));
        result += std::any_of (signal.begin() + static_cast<std::ptrdiff_t> (start), end, [] (float s) { return s != 0.0f; })
                      ? '#'
                      : '.';
    }
    return result;
}

std::string gate (const std::string& pattern)
{
    auto signal = blocksOf (pattern);
    DrumSignalConditioning::applyGate (signal.data(), signal.size());
    return survivingBlocks (signal);
}

double rmsDb (const std::vector<float>& signal)
{
    double sum = 0.0;
    for (auto s : signal)
        sum += static_cast<double> (s) * s;
    return 20.0 * std::log10 (std::sqrt (sum / static_cast<double> (signal.size())));
}
} // namespace

TEST (DrumGate, KeepsTheRegionsWherePlayingHappens)
{
    struct Case
    {
        const char* pattern;
        const char* active;
    };

    const Case cases[] = {
        // A single loud block does not open the gate: everything is silenced.
        { "qqqqqqqqqqLqqqqqqqqq", "...................." },
        // Loud blocks 10 and 11 open it from block 9; the third quiet block (14) closes
        // it and is still active.
        { "qqqqqqqqqqLLqqqqqqqq", ".........######....." },
        // At the very start the region begins at block 0.
        { "LLqqqqqq", "#####..." },
        // Blocks between the two levels keep an open gate open.
        { "qqLLmmmmmmqqqqqq", ".############..." },
        // Two quiet blocks do not close it; a loud one starts the count again.
        { "qqLLqqLqqqqq", ".#########.." },
        // Gaps between regions: one or two inactive blocks are filled, three are not.
        { "qLLqqqqqLLqqqq", "#############." },
        { "qLLqqqqqqLLqqqq", "##############." },
        { "qLLqqqqqqqLLqqqq", "######...######." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        EXPECT_EQ (gate (c.pattern), c.active);
    }
}

TEST (DrumGate, FadesTheEdgesOfARegionOver128Samples)
{
    // Region: blocks 1 to 6, between inactive blocks 0 and 7.
    auto signal = blocksOf ("qqLLqqqqqq");
    const auto before = signal;
    DrumSignalConditioning::applyGate (signal.data(), signal.size());
    ASSERT_EQ (survivingBlocks (signal), ".######...");

    const auto fadeIn = kBlock;         // first sample of block 1
    const auto fadeOutEnd = 7 * kBlock; // one past the last sample of block 6

    for (size_t j = 0; j < 128; ++j)
    {
        const auto factor = static_cast<float> (j + 1) / 129.0f;
        ASSERT_FLOAT_EQ (signal[fadeIn + j], before[fadeIn + j] * factor) << j;
        ASSERT_FLOAT_EQ (signal[fadeOutEnd - 1 - j], before[fadeOutEnd - 1 - j] * factor) << j;
    }

    EXPECT_EQ (signal[fadeIn + 128], before[fadeIn + 128]);
    EXPECT_EQ (signal[fadeOutEnd - 129], before[fadeOutEnd - 129]);
    EXPECT_EQ (signal[3 * kBlock], kLoud);
}

TEST (DrumGate, LeavesAnAllZeroSignalUnchanged)
{
    std::vector<float> signal (4096, 0.0f);
    DrumSignalConditioning::applyGate (signal.data(), signal.size());
    DrumSignalConditioning::normaliseLoudness (signal.data(), signal.size());
    EXPECT_EQ (signal, std::vector<float> (4096, 0.0f));
}

TEST (DrumLoudness, BringsTheMeasuredLevelToMinus27DbWithinThePeakCeiling)
{
    struct Case
    {
        double rmsDb, peakDb, expectedGainDb;
    };

    const Case cases[] = {
        { -33.0, -10.0, 6.0 }, // boosted fully
        { -33.0, -3.0, 2.0 },  // boost stops at a peak of -1 dBFS
        { -20.0, -3.0, -7.0 }, // attenuated whatever the peak
        { -20.0, -0.5, -7.0 },
        { -30.0, 0.0, 0.0 }, // a full-scale peak leaves no room for a boost
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rmsDb << " dB RMS, peak " << c.peakDb);

        // A square wave at the RMS level, with one sample at the peak, ten windows long.
        const auto level = static_cast<float> (std::pow (10.0, c.rmsDb / 20.0));
        std::vector<float> signal (44100);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = i % 2 == 0 ? level : -level;
        signal[1000] = static_cast<float> (std::pow (10.0, c.peakDb / 20.0));

        const auto before = signal;
        DrumSignalConditioning::normaliseLoudness (signal.data(), signal.size());

        // The peak sample itself lifts the measured level by a few hundredths of a dB.
        EXPECT_NEAR (20.0 * std::log10 (signal[0] / before[0]), c.expectedGainDb, 0.05);
    }
}

TEST (DrumLoudness, MeasuresOnlyWindowsThatAreNotSilent)
{
    // Half the signal at -30 dBFS, half silent: the silent windows do not pull the level
    // down, so the gain is that of -30 dBFS alone.
    std::vector<float> signal (10 * 4410, 0.0f);
    const auto level = static_cast<float> (std::pow (10.0, -30.0 / 20.0));
    for (size_t i = 0; i < 5 * 4410; ++i)
        signal[i] = i % 2 == 0 ? level : -level;

    DrumSignalConditioning::normaliseLoudness (signal.data(), signal.size());

    const std::vector<float> played (signal.begin(), signal.begin() + 5 * 4410);
    EXPECT_NEAR (rmsDb (played), -27.0, 0.01);
    EXPECT_EQ (signal.back(), 0.0f);
}

TEST (DrumLoudness, LeavesASignalWithoutAudibleWindowsUnchanged)
{
    std::vector<float> signal (9000, 0.0005f); // RMS below 0.001 in every window
    DrumSignalConditioning::normaliseLoudness (signal.data(), signal.size());
    EXPECT_EQ (signal, std::vector<float> (9000, 0.0005f));
}
