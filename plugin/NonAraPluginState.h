#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace lyrax
{
/** What the processor asks of the playback renderer of an instance that runs without
    ARA: preparing, releasing, the audio thread's work for one block and the edited track.

    Owned by the processor, made by NonAraPluginState::createRenderer. renderBlock runs on
    the audio thread, everything else on the host's or the message thread.
*/
class NonAraPluginRenderer
{
public:
    virtual ~NonAraPluginRenderer() = default;

    /** Host's thread: sizes the audition buffer to (numOutputChannels, blockSize) and
        readies capture and audition for the sample rate (Hz). */
    virtual void prepareToPlay (double sampleRate, int blockSize, int numOutputChannels) = 0;

    /** Host's thread: completes an idle capture processor, releases the MIDI player and
        ends every audition note at once. */
    virtual void releaseResources() = 0;

    /** Audio thread, once per block, after the play head has taken the block's position:
        capture while it is armed and the host plays, the edited track's audio and notes
        while the host plays without capture, and the audition in every case.
        `isPlaying` and `timeInSeconds` are the play head's; `position` is the host's.
        Allocates nothing and waits for no lock. */
    virtual void renderBlock (juce::AudioBuffer<float>& buffer,
                              bool isPlaying,
                              double timeInSeconds,
                              const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept = 0;
};

/** The per-instance state of a processor that runs without ARA, as the processor uses
    it. Made on first need by the processor's factory and owned by the processor until
    it is destroyed. Host's or message thread.
*/
class NonAraPluginState
{
public:
    virtual ~NonAraPluginState() = default;

    /** The renderer over this state's synthesiser factory, track model and keyboard
        state; it listens to the track model until it is destroyed. */
    virtual std::unique_ptr<NonAraPluginRenderer> createRenderer() = 0;
};

/** Makes the non-ARA state of a processor; may be empty, and then the processor never
    leaves the undecided situation without ARA. */
using NonAraPluginStateFactory = std::function<std::unique_ptr<NonAraPluginState>()>;
} // namespace lyrax
