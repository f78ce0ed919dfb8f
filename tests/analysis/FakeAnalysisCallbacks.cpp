/*
 * Plays the host of an analysis from vectors in memory: reads copy out of the channels, and each
 * notification or read leaves a trace in unlocked members.
 */
#include "tests/analysis/FakeAnalysisCallbacks.h"

#include <algorithm>

namespace lyrax::test
{
FakeAnalysisCallbacks::FakeAnalysisCallbacks (std::vector<std::vector<float>> audio)
    : channels (std::move (audio))
{
}

FakeAnalysisCallbacks FakeAnalysisCallbacks::silence (unsigned int numChannels, size_t numSamples)
{
    return FakeAnalysisCallbacks (std::vector<std::vector<float>> (numChannels, std::vector<float> (numSamples, 0.0f)));
}

void FakeAnalysisCallbacks::notifyAnalysisProgressStarted()
{
    ++started;
}

void FakeAnalysisCallbacks::notifyAnalysisProgressUpdated (float fraction)
{
    progress.push_back (fraction);
    // The fraction is already recorded, so the hook finds it last in progress.
    if (onProgress)
        onProgress (fraction);
}

void FakeAnalysisCallbacks::notifyAnalysisProgressCompleted()
{
    ++completed;
}

bool FakeAnalysisCallbacks::readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers)
{
    reads.push_back ({ startSample, numSamples });

    // The read is logged first, so size is its index plus one: failingRead 1 passes the first (1 >
    // 1 is false) and fails the second, leaving the buffers untouched.
    if (failingRead >= 0 && static_cast<int> (reads.size()) > failingRead)
        return false;

    for (size_t channel = 0; channel < channels.size(); ++channel)
    {
        auto* out = static_cast<float*> (channelBuffers[channel]);
        const auto& in = channels[channel];

        for (juce::int64 i = 0; i < numSamples; ++i)
        {
            // Past the end gives zeros: 100 samples read from 90 for 20 yield ten samples, ten
            // zeros.
            const auto position = static_cast<size_t> (startSample + i);
            out[i] = position < in.size() ? in[position] : 0.0f;
        }
    }

    return true;
}

bool FakeAnalysisCallbacks::shouldCancel() const
{
    return false;
}
} // namespace lyrax::test
