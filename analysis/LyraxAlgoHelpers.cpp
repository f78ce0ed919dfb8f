#include "analysis/LyraxAlgoHelpers.h"

#include <algorithm>

juce::int64 LyraxAlgoHelpers::readMixedToMono (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample,
                                               juce::int64 numSamples, unsigned int numChannels, float channelGain,
                                               float* mono)
{
    std::vector<std::vector<float>> buffers (numChannels, std::vector<float> (kReadChunkFrames, 0.0f));
    std::vector<void*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back (buffer.data());

    for (juce::int64 position = 0; position < numSamples; position += kReadChunkFrames)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (kReadChunkFrames, numSamples - position));

        if (! callbacks.readAudioSamples (startSample + position, count, pointers.data()))
            return position;

        auto* out = mono + position;

        if (numChannels == 0)
        {
            std::fill (out, out + count, 0.0f);
            continue;
        }

        std::copy (buffers[0].begin(), buffers[0].begin() + count, out);

        for (size_t channel = 1; channel < buffers.size(); ++channel)
        {
            const auto* in = buffers[channel].data();
            for (int i = 0; i < count; ++i)
                out[i] += in[i];
        }

        if (channelGain != 1.0f)
            for (int i = 0; i < count; ++i)
                out[i] *= channelGain;
    }

    return numSamples;
}

void LyraxAlgoHelpers::getAndConvertAudioToMono (LyraxAnalysisCallbacks* callbacks, juce::int64 startSample,
                                                 juce::int64 numSamples, double /*sampleRate*/,
                                                 unsigned int numChannels, std::vector<float>& mono)
{
    const auto length = std::max<juce::int64> (numSamples, 0);
    mono.resize (static_cast<size_t> (length));

    const auto read = callbacks != nullptr ? readMixedToMono (*callbacks, startSample, length, numChannels, 1.0f, mono.data())
                                           : 0;

    std::fill (mono.begin() + read, mono.end(), 0.0f);
}
