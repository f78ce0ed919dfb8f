#pragma once

#include "platform/arakit/ContentRecords.h"

#include <utility>
#include <vector>

namespace zelk
{
/** The host's tempo entries as (time in seconds, bpm) pairs in time order, as both the
    ARA timeline's tempo map and its MIDI export read them: each entry takes the tempo up
    to the next one; an entry less than 1e-6 s before the next one, and an entry whose
    tempo is not positive, is skipped; the last entry keeps the tempo of the last pair
    kept (120 BPM when none was); of pairs 1e-12 s or less apart the later counts.
    Empty for no entries. Pure. */
std::vector<std::pair<double, double>> tempoPairsFromARA (const std::vector<arakit::ContentTempoEntry>& entries);
} // namespace zelk
