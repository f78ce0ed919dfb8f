#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <optional>
#include <vector>

namespace arakit
{
class PlaybackRegion;
class RegionSequence;

/** What the user selected in the host: playback regions, region sequences and
    optionally a time range. Plain value type; the pointers are the document's. */
struct ViewSelection
{
    std::vector<PlaybackRegion*> playbackRegions;
    std::vector<RegionSequence*> regionSequences;
    std::optional<TimeRange> timeRange;

    const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept { return playbackRegions; }
    const std::vector<RegionSequence*>& getRegionSequences() const noexcept { return regionSequences; }
    const TimeRange* getTimeRange() const noexcept { return timeRange ? &*timeRange : nullptr; }
};
} // namespace arakit
