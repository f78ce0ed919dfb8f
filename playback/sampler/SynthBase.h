#pragma once

#include "playback/sampler/NonBlockingRenderSynthesiser.h"
#include "playback/sampler/RealtimeMidiMessageCollector.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** An audio source around a synthesiser and the MIDI collector that feeds it.

    The MIDI player renders the synthesiser directly with its own MIDI; as an audio
    source it plays whatever reaches the collector. getNextAudioBlock runs on the audio
    thread and only tries the synthesiser's lock; everything else runs on the message
    thread, apart from AllNotesOff, which either thread may call (it waits briefly for
    the synthesiser's lock).
*/
class SynthBase : public juce::AudioSource
{
public:
    /** Room reserved for a block's MIDI. */
    static constexpr int blockMidiBytes = 16384;

    SynthBase() = default;
    ~SynthBase() override = default;

    /** Resets the collector, reserves the block MIDI and passes the rate to the synthesiser. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** Renders the collector's MIDI over the region; a block in which the synthesiser's
        lock is busy stays silent and its MIDI waits for the next block. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Ends every sounding note at once, without tail-off, on every channel. */
    void AllNotesOff();

    NonBlockingRenderSynthesiser& getSynthesiser() noexcept { return synth; }
    RealtimeMidiMessageCollector& getCollector() noexcept { return collector; }

protected:
    float outputGainA = 1.0f; ///< the output is scaled by outputGainA × outputGainB
    float outputGainB = 1.0f;
    RealtimeMidiMessageCollector collector; // no keyboard state in this plug-in
    juce::MidiBuffer blockMidi;
    NonBlockingRenderSynthesiser synth;

private:
    JUCE_DECLARE_NON_COPYABLE (SynthBase)
};
