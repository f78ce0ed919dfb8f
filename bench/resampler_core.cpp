// The resampler core alone: a minute of stereo audio from 44.1 to 48 kHz through
// SpeexResamplingSource in blocks of 128 and 1024 frames, on one thread. Target: 500 times
// real time or faster (stretch 1000). Also 48 to 44.1 kHz, the analysis's direction.

#include "analysis/SpeexResamplingSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace
{
using Clock = std::chrono::steady_clock;

// Returns seconds of audio per second of computing, the best of three runs, as interference from
// other programs can only slow a run down. A minute done in 0.1 s gives 600.
double timesRealTime (double sourceRate, double targetRate, int blockSize)
{
    constexpr double seconds = 60.0;
    juce::AudioBuffer<float> input (2, static_cast<int> (seconds * sourceRate));
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (channel, i, noise (random));

    double best = 0.0;
    for (int run = 0; run < 3; ++run)
    {
        // Made anew for each run so that reading starts at the beginning again. It refers to the
        // input without copying it, and does not loop.
        juce::MemoryAudioSource memory (input, false, false);
        SpeexResamplingSource resampler (&memory, false, 2, sourceRate, targetRate);
        resampler.prepareToPlay (blockSize, targetRate);
        juce::AudioBuffer<float> output (2, blockSize);
        // Rounded down to whole blocks: at 48 kHz, 128 frames give exactly 22,500 blocks, while
        // 1,024 frames give 2,812 and leave half a block unrendered.
        const auto blocks = static_cast<int> (seconds * targetRate) / blockSize;

        const auto start = Clock::now();
        // Only the pulling of blocks is timed; making the noise and preparing the resampler come
        // before the clock starts.
        for (int block = 0; block < blocks; ++block)
            resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 0, blockSize));
        const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
        best = std::max (best, seconds / elapsed);
    }
    return best;
}
} // namespace

int main()
{
    for (const int blockSize : { 128, 1024 })
        std::printf ("44.1 -> 48 kHz stereo, %4d-frame blocks: %.0f x real time (target 500, stretch 1000)\n", blockSize,
                     timesRealTime (44100.0, 48000.0, blockSize));
    std::printf ("48 -> 44.1 kHz stereo, 1024-frame blocks: %.0f x real time\n", timesRealTime (48000.0, 44100.0, 1024));
    return 0;
}
