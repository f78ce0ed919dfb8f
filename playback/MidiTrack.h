#pragma once

#include "model/core/NoteEventTrackPlayer.h"
#include "playback/sampler/SynthBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** One clip's playable notes: a play cursor with the clip's own sampler, the buffers it
    renders into and its MIDI volume and pan.

    Shared by std::shared_ptr between a LyraxMidiRenderer, its player's map and playing
    list, and the audio thread's copy of that list for one block. The message thread
    configures it and replaces its sampler only while it is not playing; volume and pan
    gains are atomics that the message thread writes while the audio thread reads them.
*/
class MidiTrack : public NoteEventTrackPlayer
{
public:
    /** Both pan gains of a centred track, cos (π/4) = sin (π/4). */
    static constexpr float centreGain = 0.70710677f;
    /** Room reserved for a block's MIDI messages. */
    static constexpr int midiBytes = 16384;

    MidiTrack();
    ~MidiTrack();

    /** Prepares the track for the player's block size and rate: the cursor's rate, the
        sampler and a 2-channel scratch buffer of the block size. Message thread, while
        the track is not playing. */
    void configure (int newBlockSize, double newSampleRate);

    /** Sets the pan and both gains by the equal-power law: θ = pan × π/4 + π/4, left
        cos θ, right sin θ, each 0 below 0.0001. The pan is kept as given. */
    void setPan (float newPan);

    juce::AudioBuffer<float> scratch; ///< the sampler renders here; 2 × block size once configured
    juce::MidiBuffer midi;            ///< this block's messages, offsets from the block's first sample
    juce::MidiBuffer chunkMidi;       ///< one chunk's messages when a block is rendered in pieces
    std::atomic<float> volume { 1.0f };
    std::atomic<float> leftGain { centreGain };
    std::atomic<float> rightGain { centreGain };
    float pan = 0.0f;
    int32_t transpositionSetting = 0; ///< copied into the transposition of pitched clips
    int32_t blockSize = 512;          ///< what the sampler was prepared for
    double sampleRate = 44100.0;
    std::unique_ptr<SynthBase> sampler;

    /** Audio thread only: a jump could not move the cursor yet (its lock was busy). */
    bool jumpPending = false;

    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread reads the gains every block");
};
