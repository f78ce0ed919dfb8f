#pragma once

#include "playback/sampler/SampleDefinition.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** Where samplers get the document's audio format manager and their sample tables.

    One per document state, handed to every MIDI renderer and audition of the document.
    The format manager is not owned; it must read WAV and outlive the factory.
*/
class SynthFactory
{
public:
    explicit SynthFactory (juce::AudioFormatManager* formatManager);

    /** The document's format manager, or null when the factory was given none. */
    juce::AudioFormatManager* GetAudioFormatManager() const noexcept { return formatManager; }

    /** The table of a preset name, compared ignoring case: the drum table for "derod",
        the piano table for any other name ("", "piano" and "vocals" among them). */
    const std::vector<SampleDefinition>& GetSampleTable (const juce::String& presetName) const;

private:
    juce::AudioFormatManager* formatManager;
};
