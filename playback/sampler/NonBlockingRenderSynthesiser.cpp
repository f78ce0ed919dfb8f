/*
 * Picks the voice that gives way when a note arrives and none is free. The first pass finds the
 * lowest and highest held notes, and the second ranks the candidates by start time. With 40, 52
 * and 67 held and none released, 52 is taken even if 40 is older.
 */
#include "playback/sampler/NonBlockingRenderSynthesiser.h"

juce::SynthesiserVoice* NonBlockingRenderSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                                        int) const
{
    // One pass finds the held notes at both ends, a second picks the oldest candidate of
    // each kind; nothing is stored but a few pointers.
    juce::SynthesiserVoice* lowest = nullptr;
    juce::SynthesiserVoice* highest = nullptr;
    for (auto* voice : voices)
    {
        // A note kept sounding by a pedal still counts as held here, because the framework reports
        // it as not released.
        if (! voice->canPlaySound (soundToPlay) || ! voice->isVoiceActive() || voice->isPlayingButReleased())
            continue;
        const auto note = voice->getCurrentlyPlayingNote();
        if (lowest == nullptr || note < lowest->getCurrentlyPlayingNote())
            lowest = voice;
        if (highest == nullptr || note > highest->getCurrentlyPlayingNote())
            highest = voice;
    }

    juce::SynthesiserVoice* oldestReleased = nullptr;
    juce::SynthesiserVoice* oldestUnprotected = nullptr;
    juce::SynthesiserVoice* oldest = nullptr;
    const auto older = [] (juce::SynthesiserVoice* candidate, juce::SynthesiserVoice* current) { return current == nullptr || candidate->wasStartedBefore (*current); };

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;
        if (older (voice, oldest))
            oldest = voice;
        if (voice->isPlayingButReleased() && older (voice, oldestReleased))
            oldestReleased = voice;
        if (voice != lowest && voice != highest && older (voice, oldestUnprotected))
            oldestUnprotected = voice;
    }

    if (oldestReleased != nullptr)
        return oldestReleased;
    if (oldestUnprotected != nullptr)
        return oldestUnprotected;
    // Reached when the capable voices are just the lowest and highest held ones, or one voice that
    // is both; null when no voice can play the sound.
    return oldest;
}
