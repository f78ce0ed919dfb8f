#pragma once

#include "playback/sampler/MvSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

/** Plays the notes the user clicks: the on-screen keyboard's note-ons and note-offs
    (the note editor sends drum-track notes on channel 10, others on channel 1) through
    two samplers, the drum sampler for channel 10 and the piano sampler for every other
    channel.

    Message thread (or the host's preparation thread): construction, prepareToPlay, which
    loads the presets on first use, and releaseResources. Audio thread: getNextAudioBlock,
    which allocates nothing and holds the keyboard state's lock only while it takes the
    pending events.
*/
class LyraxMidiAudition : public juce::AudioSource
{
public:
    /** MIDI room reserved in each of the block's buffers. */
    static constexpr int blockMidiBytes = 2048;

    /** Both must outlive the audition. */
    LyraxMidiAudition (juce::MidiKeyboardState& keyboardState, juce::AudioFormatManager& formatManager);
    ~LyraxMidiAudition() override;

    /** Loads the piano and drum presets (again changes nothing), prepares both samplers
        for the rate, reserves the block MIDI and ends every note at once. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    /** Ends every note of both samplers at once. */
    void releaseResources() override;
    /** Adds the keyboard's events of the block to the region: channel 10 on the drum
        sampler, the rest on the piano. Clears the region first unless it is marked clear. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Ends every note of both samplers at once (any thread; waits briefly for their locks). */
    void allNotesOff();

    MvSynth& getPianoSampler() noexcept { return piano; }
    MvSynth& getDrumSampler() noexcept { return drums; }

private:
    juce::MidiKeyboardState& keyboardState;
    MvSynth piano;
    MvSynth drums;
    juce::MidiBuffer incomingMidi;
    juce::MidiBuffer pianoMidi;
    juce::MidiBuffer drumMidi;

    JUCE_DECLARE_NON_COPYABLE (LyraxMidiAudition)
};
