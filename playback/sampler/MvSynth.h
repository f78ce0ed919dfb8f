#pragma once

#include "playback/sampler/SampleDefinition.h"
#include "playback/sampler/SynthBase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** The 24-voice sampler that plays the detected notes.

    Loaded with one preset: "derod" (the drum hits, one-shot: a hit plays to the end of
    its sample whatever the note-off says) or the piano. Sounds come from the
    process-wide sample cache, so every sampler shares one decoded copy of each sample.
    Made and loaded on the message thread; rendered on the audio thread.
*/
class MvSynth : public SynthBase
{
public:
    static constexpr int numVoices = 24;

    /** @param keyboardState  accepted for the audition's sake; the collector gets none
        @param formats        reads the embedded samples; must outlive the sampler */
    MvSynth (juce::MidiKeyboardState* keyboardState, juce::AudioFormatManager& formats);

    /** Loads a preset from its table. The voices' one-shot flag follows the name every
        time; the sounds are replaced only when the name differs from the loaded one.
        A sample that cannot be read is logged and left out. Message thread. */
    void UseSamplerPreset (const juce::String& presetName, const std::vector<SampleDefinition>& table);

    const juce::String& getPresetName() const noexcept { return presetName; }
    bool isOneShot() const noexcept { return oneShot; }

private:
    juce::AudioFormatManager& formatManager;
    juce::String presetName;
    bool oneShot = false;
};
