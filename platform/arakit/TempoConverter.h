#pragma once

#include "platform/arakit/ContentRecords.h"
#include "platform/arakit/HostContentReader.h"

#include <vector>

namespace arakit
{
/** Converts between time in seconds and quarter-note position over a host's tempo
    entries: linear between entries, and beyond the first and last entry along the
    nearest pair's tempo.

    Entries are taken in time order; an entry that does not move forward in both time
    and quarters from the one before is ignored. With a single entry the song runs at
    120 BPM (2 quarters per second) through it, without any at 120 BPM from time 0.
    Immutable; any thread.
*/
class TempoConverter
{
public:
    explicit TempoConverter (std::vector<ContentTempoEntry> tempoEntries);
    explicit TempoConverter (const HostContentReader<ContentTempoEntry>& reader);

    double getQuarterForTime (double timePosition) const;
    double getTimeForQuarter (double quarterPosition) const;

private:
    std::vector<ContentTempoEntry> entries;
};
} // namespace arakit
