#pragma once

#include "model/timeline/TransportSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** The tempo map, meter map and numbered bar map of a song timeline without ARA, derived
    from the transport snapshots recorded during capture. A value: made whole from a list
    of snapshots, copied and replaced as one.

    A tempo or meter takes effect at the start of the bar that holds the block where it
    was seen. Values that cannot be used are replaced where they are read: a tempo outside
    1 .. 1000 BPM (or not a number) counts as 120, a numerator outside 1 .. 64 or a
    denominator that is not a power of two up to 64 counts as 4, and bar numbers are
    limited to largestBarNumber, so a damaged snapshot cannot make the bar map grow
    without bound. Empty maps answer 120 BPM in 4/4 from time 0.

    The lookups cache the last index they found and step forward from it, so even the
    const queries must not run on two threads at once.
*/
class NonAraTimelineMaps
{
public:
    struct TempoSegment
    {
        double startSeconds = 0.0;
        double bpm = 120.0;
        double startQuarters = 0.0; ///< quarter position at startSeconds
    };

    struct MeterSegment
    {
        double startSeconds = 0.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
    };

    struct BarMapInfo
    {
        int32_t barNumber = 1; ///< 1-based
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
        double bpm = 120.0;
    };

    /** The highest bar number the bar map counts to. */
    static constexpr int32_t largestBarNumber = 100000;

    /** The tempo and meter a timeline without snapshots has. */
    static constexpr double defaultBpm = 120.0;
    static const MeterSegment fallbackMeter;

    /** Empty maps. */
    NonAraTimelineMaps() = default;

    /** The maps of `snapshots`, which are sorted by time with usable times. */
    explicit NonAraTimelineMaps (const std::vector<TransportSnapshot>& snapshots);

    const std::vector<TempoSegment>& getTempoSegments() const noexcept { return tempoSegments; }
    const std::vector<MeterSegment>& getMeterSegments() const noexcept { return meterSegments; }
    const std::vector<BarMapInfo>& getBarMap() const noexcept { return barMap; }

    /** Quarter notes at a time; 0 for every time before the first tempo segment. */
    double quartersAtTime (double seconds) const;

    /** The time of a quarter position: the first segment's start for any position up to
        its own. */
    double timeAtQuarters (double quarters) const;

    /** The meter in force at a time: the first segment up to its start, 4/4 without any. */
    const MeterSegment& meterAtTime (double seconds) const;

    /** Sorts by start (stably) and lets an item replace the one kept before it when their
        starts lie less than a microsecond apart: the rule for snapshots and segments alike. */
    template <typename Item, typename StartOf>
    static void sortAndCollapseSameInstants (std::vector<Item>& items, StartOf startOf)
    {
        constexpr double sameInstantSeconds = 1e-6;

        std::stable_sort (items.begin(), items.end(), [&] (const Item& a, const Item& b) { return startOf (a) < startOf (b); });

        std::vector<Item> kept;
        kept.reserve (items.size());

        for (auto& item : items)
        {
            if (! kept.empty() && std::abs (startOf (item) - startOf (kept.back())) < sameInstantSeconds)
                kept.back() = std::move (item);
            else
                kept.push_back (std::move (item));
        }

        items = std::move (kept);
    }

private:
    void buildTempoSegments (const std::vector<TransportSnapshot>& snapshots);
    void buildMeterSegments (const std::vector<TransportSnapshot>& snapshots);
    void buildBarMap (const std::vector<TransportSnapshot>& snapshots);
    double tempoAtTimeForBars (double seconds) const;

    std::vector<TempoSegment> tempoSegments;
    std::vector<MeterSegment> meterSegments;
    std::vector<BarMapInfo> barMap;

    // The last indices found: by quartersAtTime, by the bar map's tempo lookups, by meterAtTime.
    mutable int32_t tempoLookupIndex = -1;
    mutable int32_t barTempoLookupIndex = -1;
    mutable int32_t meterLookupIndex = -1;
};
