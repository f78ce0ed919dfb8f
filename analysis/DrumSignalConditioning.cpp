/*
 * Works on a mono signal in place, in two passes that keep no state between calls. The gate
 * reduces the signal to one flag per block: flags are set from block power against a level tied to
 * the peak, short gaps are filled, and only then are samples zeroed or faded by those flags. The
 * loudness pass averages the power of the windows that are loud enough and applies a single gain
 * to the whole signal.
 */
#include "analysis/DrumSignalConditioning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
float findPeak (const float* signal, size_t numSamples)
{
    float peak = 0.0f;
    for (size_t i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (signal[i]));
    return peak;
}

// Squares in single precision, summed and divided in double precision.
double meanSquareOfBlock (const float* samples, size_t length)
{
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<double> (samples[i] * samples[i]);
    return sum / static_cast<double> (length);
}

// Marks the blocks of the played regions, walking them with an open/closed state.
std::vector<uint8_t> findActiveBlocks (const float* signal, size_t numSamples, size_t numBlocks, float gateLevel)
{
    using namespace DrumSignalConditioning;

    // Levels are squared to compare with power without taking a root. A peak of 1.0 gives a level
    // of 0.001, so the gate opens at 1e-6 and counts a block as quiet at 2.5e-7 or less.
    const auto openPower = static_cast<double> (gateLevel) * static_cast<double> (gateLevel);
    const auto closeLevel = static_cast<double> (gateLevel) / 2.0;
    const auto closePower = closeLevel * closeLevel;

    std::vector<uint8_t> active (numBlocks, 0);
    bool open = false;
    int loudBlocks = 0, quietBlocks = 0;
    size_t runStart = 0;

    for (size_t block = 0; block < numBlocks; ++block)
    {
        const auto start = block * kGateBlockSize;
        const auto power = meanSquareOfBlock (signal + start, std::min (kGateBlockSize, numSamples - start));

        if (! open)
        {
            if (power < openPower)
            {
                loudBlocks = 0;
                continue;
            }

            // With blocks 5 and 6 loud, runStart stays 5 and the gate opens at 6, marking 4 to 6.
            // A quiet block in between would start the count afresh.
            if (loudBlocks++ == 0)
                runStart = block;

            if (loudBlocks == kGateOpenBlocks)
            {
                // The region starts one block before the run, so the attack is kept whole.
                std::fill (active.begin() + static_cast<std::ptrdiff_t> (runStart > 0 ? runStart - 1 : 0),
                           active.begin() + static_cast<std::ptrdiff_t> (block + 1), uint8_t (1));
                open = true;
                loudBlocks = quietBlocks = 0;
            }
        }
        else
        {
            active[block] = 1;

            // Power between the two limits also resets the count, so a decaying hit keeps the gate
            // open until it reaches the lower one.
            if (power > closePower)
            {
                quietBlocks = 0;
            }
            else if (++quietBlocks == kGateCloseBlocks)
            {
                open = false;
                quietBlocks = 0;
            }
        }
    }

    return active;
}

void bridgeShortGaps (std::vector<uint8_t>& active)
{
    const auto numBlocks = active.size();
    size_t block = 0;

    // Inactive blocks before the first region are not a gap, and those after the last one fail the
    // block < numBlocks test below. So 1 0 0 1 0 0 0 1 0 becomes 1 1 1 1 0 0 0 1 0.
    while (block < numBlocks && active[block] == 0)
        ++block;

    while (block < numBlocks)
    {
        const auto gapStart = block;
        while (block < numBlocks && active[block] == 0)
            ++block;

        const auto gapLength = block - gapStart;
        if (block < numBlocks && gapLength > 0 && gapLength <= static_cast<size_t> (DrumSignalConditioning::kGateLongestBridgedGap))
            std::fill (active.begin() + static_cast<std::ptrdiff_t> (gapStart),
                       active.begin() + static_cast<std::ptrdiff_t> (block), uint8_t (1));

        while (block < numBlocks && active[block] != 0)
            ++block;
    }
}

void silenceAndFade (float* signal, size_t numSamples, const std::vector<uint8_t>& active)
{
    using namespace DrumSignalConditioning;

    const auto numBlocks = active.size();

    for (size_t block = 0; block < numBlocks; ++block)
    {
        auto* samples = signal + block * kGateBlockSize;
        const auto length = std::min (kGateBlockSize, numSamples - block * kGateBlockSize);

        if (active[block] == 0)
        {
            std::fill (samples, samples + length, 0.0f);
            continue;
        }

        const auto fadeLength = std::min (length, kGateLongestFade);
        // One more than the fade length, so in a full block the factors run from 1/129 to 128/129
        // and the edge sample is not zeroed.
        const auto steps = static_cast<float> (fadeLength + 1);

        // An edge is faded only next to an inactive block, not at the signal's own start or end.
        // Only the last block can be short, and it gets no fade-out, so the two fades cannot
        // overlap.
        if (block > 0 && active[block - 1] == 0)
            for (size_t j = 0; j < fadeLength; ++j)
                samples[j] *= static_cast<float> (j + 1) / steps;

        if (block + 1 < numBlocks && active[block + 1] == 0)
            for (size_t j = 0; j < fadeLength; ++j)
                samples[length - 1 - j] *= static_cast<float> (j + 1) / steps;
    }
}
} // namespace

void DrumSignalConditioning::applyGate (float* signal, size_t numSamples)
{
    const auto peak = findPeak (signal, numSamples);

    if (! (peak > 0.0f))
        return;

    const auto gateLevel = static_cast<float> (static_cast<double> (peak) * kGateOpenLevel);
    const auto numBlocks = (numSamples + kGateBlockSize - 1) / kGateBlockSize;

    auto active = findActiveBlocks (signal, numSamples, numBlocks, gateLevel);
    bridgeShortGaps (active);
    silenceAndFade (signal, numSamples, active);
}

void DrumSignalConditioning::normaliseLoudness (float* signal, size_t numSamples)
{
    double measuredSum = 0.0;
    size_t measuredWindows = 0;
    float peak = 0.0f;

    for (size_t start = 0; start < numSamples; start += kLoudnessWindow)
    {
        const auto length = std::min (kLoudnessWindow, numSamples - start);
        double sum = 0.0;

        for (size_t i = start; i < start + length; ++i)
        {
            const auto sample = static_cast<double> (signal[i]);
            sum += sample * sample;
            peak = std::max (peak, std::abs (signal[i]));
        }

        const auto meanSquare = sum / static_cast<double> (length);

        if (std::sqrt (meanSquare) >= kSilentWindowRms)
        {
            measuredSum += meanSquare;
            ++measuredWindows;
        }
    }

    if (measuredWindows == 0)
        return;

    // A measured RMS of 0.1 is -20 dB, so the gain is 20 - 27 = -7 dB, a factor of about 0.447.
    auto gainDb = -20.0 * std::log10 (std::sqrt (measuredSum / static_cast<double> (measuredWindows))) + kLoudnessTargetDb;

    // A wanted boost of 13 dB with a peak of 0.5 (about -6 dBFS) is cut to about 5 dB. The floor
    // of 0 matters when the peak already exceeds -1 dBFS: the boost is then dropped, not turned
    // into an attenuation.
    if (gainDb > 0.0 && peak > 0.0f)
        gainDb = std::min (gainDb, std::max (-20.0 * std::log10 (static_cast<double> (peak)) + kBoostPeakCeilingDb, 0.0));

    const auto gain = static_cast<float> (std::pow (10.0, gainDb / 20.0));

    for (size_t i = 0; i < numSamples; ++i)
        signal[i] *= gain;
}
