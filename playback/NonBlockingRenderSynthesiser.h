#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The sampler's synthesiser: the framework's, unchanged (note stealing on, blocks split
    at MIDI events into sub-blocks of at least 32 samples, everything under its own
    recursive lock). It only opens that lock to the sampler, whose audio-thread block
    tries it instead of waiting for it. */
class NonBlockingRenderSynthesiser : public juce::Synthesiser
{
public:
    /** The lock that every rendering and voice or sound change holds. */
    juce::CriticalSection& getLock() noexcept { return lock; }
};
