#pragma once

#include "analysis/SincResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** A juce::AudioSource that resamples another source as a stream, block by block, with
    the system's resampler core (lyrax::SincResampler, set up as speexdsp's quality 4;
    the rates truncated to integers). The first output sample lines up with the first
    input sample: the filter's leading zeros are skipped once, at construction.

    Input samples that a block did not consume stay buffered for the next block. The
    buffer is sized by prepareToPlay so that blocks of the announced size never allocate.

    prepareToPlay, releaseResources, Reset and destruction are called by the owner while
    no block is rendered; getNextAudioBlock runs on the audio (or offline render) thread.
    After releaseResources the source has no resampler and is not used again.
*/
class SpeexResamplingSource : public juce::AudioSource
{
public:
    static constexpr int kQuality = 4;

    /** `input` is the source resampled, deleted with this object when `ownsInput`;
        `numChannels` channels are resampled from `sourceRate` to `targetRate` (Hz). */
    SpeexResamplingSource (juce::AudioSource* input, bool ownsInput, int numChannels,
                           double sourceRate, double targetRate);
    ~SpeexResamplingSource() override;

    /** Prepares the input for the blocks this source needs to deliver blocks of
        `samplesPerBlockExpected` samples at `sampleRate`, sizes the buffer, then Reset. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Releases the input's resources, the buffer and the resampler. */
    void releaseResources() override;

    /** Fills info.numSamples samples of the first min(buffer channels, numChannels)
        channels from info.startSample; further channels stay untouched. Grows the
        buffer (allocating) only for a block larger than announced. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Forgets all history: the resampler's filter memory and positions, the buffered
        input and both counters. The leading zeros are not skipped again. */
    void Reset();

    /** Input samples per output sample. */
    double getRatio() const noexcept { return ratio; }

    /** Input samples buffered and not yet consumed. */
    int getBufferedSamples() const noexcept { return bufferedSamples; }

    //==============================================================================
    // The state the playback adaptor positions and refreshes between blocks.

    /** The resampler with its per-channel positions, phases and filter memory; null
        after releaseResources or for a rate below 1 Hz. */
    lyrax::SincResampler* getResampler() noexcept { return resampler.get(); }

    /** Input read from the source and not yet consumed: the first getBufferedSamples()
        frames of each channel. Its length is the most input one pass asks for. */
    juce::AudioBuffer<float>& getInputBuffer() noexcept { return inputBuffer; }
    int getInputCapacity() const noexcept { return inputBuffer.getNumSamples(); }

    juce::AudioSource* getInput() const noexcept { return input; }

private:
    int getInputLatency() const;
    void growBuffer (int neededSamples);

    juce::AudioBuffer<float> inputBuffer;
    std::unique_ptr<lyrax::SincResampler> resampler;
    juce::AudioSource* input;
    double ratio;
    int numChannels;
    bool ownsInput;
    int bufferedSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeexResamplingSource)
};
