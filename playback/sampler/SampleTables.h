#pragma once

#include "playback/sampler/SampleDefinition.h"

#include <vector>

/** The compiled-in sample tables of the sampler (data in resources/samples).

    The drum table has one mono hit per drum class, each answering only its General MIDI
    note; the piano table has four notes, F#5 down to F#2, each playing the keys below it
    down to the next sample (F#5 also the keys above it), 21 to 121 in all.
*/
namespace SampleTables
{
extern const std::vector<SampleDefinition> DrumSampleDefs;
extern const std::vector<SampleDefinition> PianoSampleDefs_QRN_FSharp_BinRes;
} // namespace SampleTables
