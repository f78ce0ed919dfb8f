#include "analysis/SpeexResamplingSource.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Room beyond one block's input and the filter's latency, so that rounding in the
// per-pass input estimate never forces a reallocation.
constexpr int kBufferSlack = 32;

int inputSamplesFor (int outputSamples, double ratio)
{
    return static_cast<int> (std::ceil (outputSamples * ratio));
}
} // namespace

SpeexResamplingSource::SpeexResamplingSource (juce::AudioSource* inputSource, bool deleteInput, int channels,
                                              double sourceRate, double targetRate)
    : input (inputSource),
      ratio (sourceRate / targetRate),
      numChannels (channels),
      ownsInput (deleteInput)
{
    jassert (input != nullptr && numChannels > 0);

    const auto in = static_cast<spx_uint32_t> (sourceRate);
    const auto out = static_cast<spx_uint32_t> (targetRate);
    int error = RESAMPLER_ERR_SUCCESS;
    resampler = speex_resampler_init_frac (static_cast<spx_uint32_t> (numChannels), in, out, in, out, kQuality, &error);
    jassert (resampler != nullptr);

    if (resampler != nullptr)
        speex_resampler_skip_zeros (resampler);
}

SpeexResamplingSource::~SpeexResamplingSource()
{
    if (resampler != nullptr)
        speex_resampler_destroy (resampler);

    if (ownsInput)
        delete input;
}

int SpeexResamplingSource::getInputLatency() const
{
    return resampler != nullptr ? speex_resampler_get_input_latency (resampler) : 0;
}

void SpeexResamplingSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const auto blockInput = inputSamplesFor (samplesPerBlockExpected, ratio);
    input->prepareToPlay (blockInput, sampleRate * ratio);

    const auto size = blockInput + getInputLatency() + kBufferSlack;
    if (inputBuffer.getNumSamples() != size || inputBuffer.getNumChannels() != numChannels)
        inputBuffer.setSize (numChannels, size);

    Reset();
}

void SpeexResamplingSource::releaseResources()
{
    input->releaseResources();
    inputBuffer.setSize (numChannels, 0);

    if (resampler != nullptr)
        speex_resampler_destroy (resampler);

    resampler = nullptr;
}

void SpeexResamplingSource::growBuffer (int neededSamples)
{
    if (inputBuffer.getNumSamples() < neededSamples)
        inputBuffer.setSize (numChannels, neededSamples + getInputLatency() + kBufferSlack, true);
}

void SpeexResamplingSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto numSamples = info.numSamples;
    growBuffer (inputSamplesFor (numSamples, ratio));

    if (numSamples < 1)
        return;

    const auto outputChannels = std::min (info.buffer->getNumChannels(), numChannels);
    jassert (outputChannels > 0); // a block can only be produced into at least one channel

    if (outputChannels < 1)
        return;

    if (resampler == nullptr)
    {
        jassertfalse; // released, or made for a rate below 1 Hz
        for (int channel = 0; channel < outputChannels; ++channel)
            info.buffer->clear (channel, info.startSample, numSamples);
        return;
    }

    const auto capacity = inputBuffer.getNumSamples();
    int produced = 0;

    while (produced < numSamples)
    {
        const auto wanted = juce::jlimit (1, capacity, inputSamplesFor (numSamples - produced, ratio));

        if (wanted > bufferedSamples)
        {
            const juce::AudioSourceChannelInfo readInfo (&inputBuffer, bufferedSamples, wanted - bufferedSamples);
            input->getNextAudioBlock (readInfo);
            bufferedSamples = wanted;
        }

        spx_uint32_t consumed = 0, written = 0;

        for (int channel = 0; channel < outputChannels; ++channel)
        {
            consumed = static_cast<spx_uint32_t> (bufferedSamples);
            written = static_cast<spx_uint32_t> (numSamples - produced);
            speex_resampler_process_float (resampler, static_cast<spx_uint32_t> (channel),
                                           inputBuffer.getReadPointer (channel), &consumed,
                                           info.buffer->getWritePointer (channel, info.startSample + produced), &written);
        }

        bufferedSamples -= static_cast<int> (consumed);

        if (bufferedSamples > 0)
            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = inputBuffer.getWritePointer (channel);
                std::memmove (samples, samples + consumed, static_cast<size_t> (bufferedSamples) * sizeof (float));
            }

        produced += static_cast<int> (written);
    }
}

void SpeexResamplingSource::Reset()
{
    // speex_resampler_reset_mem clears every channel's positions, phases and filter memory.
    if (resampler != nullptr)
        speex_resampler_reset_mem (resampler);

    if (! inputBuffer.hasBeenCleared())
        inputBuffer.clear();

    bufferedSamples = 0;
}
