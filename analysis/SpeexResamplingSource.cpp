/*
 * Pulls input from another source in blocks and resamples it into the caller's buffer. Each pass
 * of getNextAudioBlock tops up inputBuffer, lets the resampler use what it can, and slides the
 * unused frames to the front, where the next pass or block finds them. bufferedSamples counts
 * those frames, so it must change together with the buffer's contents. prepareToPlay sizes the
 * buffer from the rate ratio and must run before the first block.
 */
#include "analysis/SpeexResamplingSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Room beyond one block's input and the filter's latency, so that rounding in the
// per-pass input estimate never forces a reallocation.
constexpr int kBufferSlack = 32;

// Rounds up so that the estimate does not fall short: from 44100 to 48000 Hz the ratio is 0.91875,
// and 512 output samples need 470.4, hence 471 input samples.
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

    // Rates below 1 Hz (or not numbers) give no resampler, as speexdsp refuses them.
    if (sourceRate >= 1.0 && targetRate >= 1.0 && sourceRate < 4294967296.0 && targetRate < 4294967296.0 && numChannels > 0)
    {
        resampler = std::make_unique<lyrax::SincResampler> (numChannels, static_cast<std::uint32_t> (sourceRate),
                                                            static_cast<std::uint32_t> (targetRate));
        resampler->skipZeros();
    }

    jassert (resampler != nullptr);
}

SpeexResamplingSource::~SpeexResamplingSource()
{
    resampler.reset();

    if (ownsInput)
        delete input;
}

int SpeexResamplingSource::getInputLatency() const
{
    return resampler != nullptr ? resampler->getInputLatency() : 0;
}

void SpeexResamplingSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const auto blockInput = inputSamplesFor (samplesPerBlockExpected, ratio);
    // The input runs at its own rate: with a ratio of 0.91875, an output rate of 48000 Hz gives
    // 44100 Hz.
    input->prepareToPlay (blockInput, sampleRate * ratio);

    const auto size = blockInput + getInputLatency() + kBufferSlack;
    if (inputBuffer.getNumSamples() != size || inputBuffer.getNumChannels() != numChannels)
        inputBuffer.setSize (numChannels, size);

    // Must follow the resize, which does not preserve the contents: the old count of buffered
    // frames would otherwise describe samples that are gone.
    Reset();
}

void SpeexResamplingSource::releaseResources()
{
    input->releaseResources();
    inputBuffer.setSize (numChannels, 0);
    resampler.reset();
}

void SpeexResamplingSource::growBuffer (int neededSamples)
{
    // The last argument keeps the existing contents, because unconsumed input from the previous
    // block still lies at the front.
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
        // At least one frame is requested even when the estimate is zero, and never more than the
        // buffer holds. Frames already buffered count towards the request, so only the difference
        // is read.
        const auto wanted = juce::jlimit (1, capacity, inputSamplesFor (numSamples - produced, ratio));

        if (wanted > bufferedSamples)
        {
            const juce::AudioSourceChannelInfo readInfo (&inputBuffer, bufferedSamples, wanted - bufferedSamples);
            input->getNextAudioBlock (readInfo);
            bufferedSamples = wanted;
        }

        std::uint32_t consumed = 0, written = 0;

        for (int channel = 0; channel < outputChannels; ++channel)
        {
            // Both counts go in as the amounts available and come back as the amounts used, so
            // they are set again for each channel.
            consumed = static_cast<std::uint32_t> (bufferedSamples);
            written = static_cast<std::uint32_t> (numSamples - produced);
            resampler->process (channel, inputBuffer.getReadPointer (channel), consumed,
                                info.buffer->getWritePointer (channel, info.startSample + produced), written);
        }

        bufferedSamples -= static_cast<int> (consumed);

        // With 471 frames buffered and 468 consumed, the last 3 move to the front. The ranges can
        // overlap, hence memmove.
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
    // Clears every channel's positions, phases and filter memory.
    if (resampler != nullptr)
        resampler->reset();

    if (! inputBuffer.hasBeenCleared())
        inputBuffer.clear();

    bufferedSamples = 0;
}
