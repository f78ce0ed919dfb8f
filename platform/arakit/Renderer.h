#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace arakit
{
/** What a host's audio engine calls on a renderer of a bound plug-in instance: prepare,
    render blocks, release. prepareToPlay and releaseResources run on the host's
    preparation thread; processBlock on the audio thread (real time) or the host's
    offline render thread, never at the same time as the host changes what the renderer
    renders. */
class Renderer
{
public:
    enum class AlwaysNonRealtime
    {
        no,
        yes
    };

    virtual ~Renderer() = default;

    virtual void prepareToPlay (double sampleRate,
                                int maximumSamplesPerBlock,
                                int numChannels,
                                juce::AudioProcessor::ProcessingPrecision precision,
                                AlwaysNonRealtime alwaysNonRealtime)
    {
        juce::ignoreUnused (sampleRate, maximumSamplesPerBlock, numChannels, precision, alwaysNonRealtime);
    }

    /** Renders one block into the buffer at the given host position; realtime says
        whether the host plays live or renders offline. Returns false when the block
        could not be rendered as it should. */
    virtual bool processBlock (juce::AudioBuffer<float>& buffer,
                               juce::AudioProcessor::Realtime realtime,
                               const juce::AudioPlayHead::PositionInfo& position) = 0;

    virtual void releaseResources() {}

    /** Ends whatever still sounds (notes, tails). */
    virtual void reset() {}
};
} // namespace arakit
