#include "analysis/LyraxAlgoHelpers.h"

#include <algorithm>
#include <cmath>

juce::Result LyraxAlgoHelpers::checkAudioFormat (double sampleRate, unsigned int numChannels)
{
    if (! (sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate))
    {
        const bool whole = std::abs (sampleRate) < 1e15 && sampleRate == std::floor (sampleRate);
        const auto rate = whole ? juce::String (static_cast<juce::int64> (sampleRate)) : juce::String (sampleRate);
        return juce::Result::fail ("its sample rate of " + rate + " Hz is outside the "
                                   + juce::String (static_cast<int> (kLowestSampleRate)) + " to "
                                   + juce::String (static_cast<int> (kHighestSampleRate)) + " Hz that the analysis reads.");
    }

    if (numChannels == 0 || numChannels > kMostChannels)
        return juce::Result::fail ("it has " + juce::String (numChannels) + " channels; the analysis reads 1 to "
                                   + juce::String (kMostChannels) + ".");

    return juce::Result::ok();
}

namespace
{
// Reads chunks of every channel into buffers of its own and mixes them into a caller's
// array.
class ChunkMixer
{
public:
    ChunkMixer (unsigned int numChannels, float gain)
        : buffers (numChannels, std::vector<float> (LyraxAlgoHelpers::kReadChunkFrames, 0.0f)),
          channelGain (gain)
    {
        for (auto& buffer : buffers)
            pointers.push_back (buffer.data());
    }

    // Reads `count` frames (at most kReadChunkFrames) from `start` and writes their mix to `out`.
    bool mix (LyraxAnalysisCallbacks& callbacks, juce::int64 start, int count, float* out)
    {
        if (! callbacks.readAudioSamples (start, count, pointers.data()))
            return false;

        if (buffers.empty())
        {
            std::fill (out, out + count, 0.0f);
            return true;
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

        return true;
    }

private:
    std::vector<std::vector<float>> buffers;
    std::vector<void*> pointers;
    float channelGain;
};

int chunkAt (juce::int64 position, juce::int64 numSamples)
{
    return static_cast<int> (std::min<juce::int64> (LyraxAlgoHelpers::kReadChunkFrames, numSamples - position));
}
} // namespace

juce::int64 LyraxAlgoHelpers::readMixedToMono (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample,
                                               juce::int64 numSamples, unsigned int numChannels, float channelGain,
                                               float* mono)
{
    if (numChannels > kMostChannels)
        return 0;

    ChunkMixer mixer (numChannels, channelGain);

    for (juce::int64 position = 0; position < numSamples; position += kReadChunkFrames)
        if (! mixer.mix (callbacks, startSample + position, chunkAt (position, numSamples), mono + position))
            return position;

    return numSamples;
}

juce::int64 LyraxAlgoHelpers::readMixedToMonoChunks (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample,
                                                     juce::int64 numSamples, unsigned int numChannels,
                                                     float channelGain,
                                                     const std::function<void (const float*, int)>& consume)
{
    if (numChannels > kMostChannels)
        return 0;

    ChunkMixer mixer (numChannels, channelGain);
    std::vector<float> chunk (kReadChunkFrames);

    for (juce::int64 position = 0; position < numSamples; position += kReadChunkFrames)
    {
        const auto count = chunkAt (position, numSamples);

        if (! mixer.mix (callbacks, startSample + position, count, chunk.data()))
            return position;

        consume (chunk.data(), count);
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
