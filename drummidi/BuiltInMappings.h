#pragma once

#include "drummidi/Mapping.h"

#include <vector>

namespace DrumMidi
{
/** The eight built-in mappings, General MIDI first.

    General MIDI is the fallback of the whole drum mapping code: whenever a selected
    mapping cannot be found, a copy of the first entry is used. Built once on first use
    and never changed, so it may be read from any thread.
*/
const std::vector<Mapping>& BuiltInMappings();
} // namespace DrumMidi
