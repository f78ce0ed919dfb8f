/*
 * Fills the synthesiser with voices once, then swaps its sounds when the preset name changes. Each
 * definition passes through g_SampleCache, which decodes it or returns the shared copy. The
 * reference the synthesiser keeps is what stops pruneUnused from removing a loaded sound.
 */
#include "playback/sampler/MvSynth.h"

#include "playback/sampler/AudioSampleCache.h"
#include "playback/sampler/ZelkSamplerVoice.h"

MvSynth::MvSynth (juce::MidiKeyboardState*, juce::AudioFormatManager& formats)
    : formatManager (formats)
{
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new ZelkSamplerVoice());
}

void MvSynth::UseSamplerPreset (const juce::String& name, const std::vector<SampleDefinition>& table)
{
    oneShot = name.equalsIgnoreCase ("derod");
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<ZelkSamplerVoice*> (synth.getVoice (i)))
            voice->setOneShot (oneShot);

    // A repeated name returns before the table is read, so changed rows under that name have no
    // effect. This comparison is case-sensitive, unlike the one-shot test.
    if (name == presetName)
        return;

    presetName = name;
    synth.clearSounds();

    for (const auto& definition : table)
    {
        // Decoding runs under the cache's lock only; the synthesiser's lock (which the
        // audio thread takes) is held just to add the sound.
        if (auto sound = g_SampleCache.getOrLoad (definition, formatManager))
        {
            synth.addSound (sound);
        }
        else
        {
            const auto source = definition.size != 0 ? juce::String ("bin_resource")
                                                     : juce::String (static_cast<const char*> (definition.data));
            juce::Logger::writeToLog ("ERROR: Failed to load audio sample: " + source);
        }
    }
}
