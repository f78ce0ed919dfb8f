#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The sampler's synthesiser: the framework's (note stealing on, blocks split at MIDI
    events into sub-blocks of at least 32 samples, everything under its own recursive
    lock), with two additions for the audio thread.

    It opens that lock to the sampler, whose audio-thread block tries it instead of
    waiting for it; and it chooses the voice to steal without allocating (the
    framework's own choice rebuilds a list on the heap for every stolen note).
*/
class NonBlockingRenderSynthesiser : public juce::Synthesiser
{
public:
    /** The lock that every rendering and voice or sound change holds. */
    juce::CriticalSection& getLock() noexcept { return lock; }

protected:
    /** The oldest voice whose key was released; otherwise the oldest voice that plays
        neither the lowest nor the highest held note; otherwise the oldest voice. Only
        voices that can play the sound count. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
};
