/*
 * Chooses between the two static sample tables by preset name and returns a reference, so a lookup
 * copies no table.
 */
#include "playback/sampler/SynthFactory.h"

#include "playback/sampler/SampleTables.h"

SynthFactory::SynthFactory (juce::AudioFormatManager* manager)
    : formatManager (manager)
{
}

const std::vector<SampleDefinition>& SynthFactory::GetSampleTable (const juce::String& presetName) const
{
    if (presetName.equalsIgnoreCase ("derod"))
        return SampleTables::DrumSampleDefs;
    return SampleTables::PianoSampleDefs_QRN_FSharp_BinRes;
}
