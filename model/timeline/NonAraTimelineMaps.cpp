/*
 * Derives tempo, meter and bar maps from transport snapshots and converts between seconds and
 * quarters. Each snapshot's values are first made usable, then a change of tempo or meter opens a
 * segment at the start of its bar; segments are sorted and, for tempo, given running quarter
 * positions. The bar map finds where bar 1 starts by counting back from an anchor snapshot, then
 * walks forward bar by bar, asking the segments for tempo and meter. Lookups by time share one
 * search that starts from a cached index.
 */
#include "model/timeline/NonAraTimelineMaps.h"

#include <algorithm>
#include <cmath>

// Static, so that meterAtTime can return a reference to it.
const NonAraTimelineMaps::MeterSegment NonAraTimelineMaps::fallbackMeter { 0.0, 4, 4 };

namespace
{
constexpr int32_t defaultBeatUnit = 4;
constexpr int32_t largestNumerator = 64;
constexpr int32_t largestDenominator = 64;
constexpr double sameTempoBpm = 0.01;
constexpr double sameBarStartQuarters = 1e-6;

// Hosts keep tempi between a few and 999 BPM; anything else is damaged.
constexpr double slowestBpm = 1.0;
constexpr double fastestBpm = 1000.0;

double usableBpm (double bpm)
{
    // NaN fails both comparisons and so gives the default too.
    return bpm >= slowestBpm && bpm <= fastestBpm ? bpm : NonAraTimelineMaps::defaultBpm;
}

int32_t usableNumerator (int32_t numerator)
{
    return numerator >= 1 && numerator <= largestNumerator ? numerator : defaultBeatUnit;
}

int32_t usableDenominator (int32_t denominator)
{
    // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4. The test for
    // at least 1 keeps out 0, which would pass the bit test.
    const bool powerOfTwo = denominator >= 1 && (denominator & (denominator - 1)) == 0;
    return powerOfTwo && denominator <= largestDenominator ? denominator : defaultBeatUnit;
}

int32_t usableBarNumber (int32_t barNumber)
{
    return std::min (barNumber, NonAraTimelineMaps::largestBarNumber);
}

/** Where the bar that holds the snapshot's block starts, in seconds. */
double barStartSeconds (const TransportSnapshot& s)
{
    // At 120 BPM, a block at 10 s and quarter 18 in a bar from quarter 16 gives 10 - 2 * 60 / 120
    // = 9 s.
    return s.timeSeconds + (s.ppqBarStart - s.ppqPosition) * 60.0 / usableBpm (s.bpm);
}

/** The index of the last item whose start is at or before t, for a t after the first
    start. Tries the cached index first and steps forward from it; otherwise bisects.
    The index found is cached. */
template <typename Item, typename StartOf>
int32_t findLastStartingAtOrBefore (const std::vector<Item>& items, double t, int32_t& cachedIndex, StartOf startOf)
{
    const auto count = static_cast<int32_t> (items.size());
    auto index = cachedIndex;

    // A cached item that starts at or before t cannot lie past the answer, so stepping forward
    // suffices. An index of -1 or a t before the cached item takes the search below.
    if (index >= 0 && index < count && startOf (items[(size_t) index]) <= t)
    {
        while (index + 1 < count && startOf (items[(size_t) index + 1]) <= t)
            ++index;
    }
    else
    {
        const auto after = std::upper_bound (items.begin(), items.end(), t,
                                             [&] (double value, const Item& item) { return value < startOf (item); });
        index = std::max (0, static_cast<int32_t> (after - items.begin()) - 1);
    }

    cachedIndex = index;
    return index;
}

const auto tempoStart = [] (const NonAraTimelineMaps::TempoSegment& s) { return s.startSeconds; };
const auto meterStart = [] (const NonAraTimelineMaps::MeterSegment& s) { return s.startSeconds; };
} // namespace

//==============================================================================
NonAraTimelineMaps::NonAraTimelineMaps (const std::vector<TransportSnapshot>& snapshots)
{
    // The bar map must come last, because it reads both segment lists.
    buildTempoSegments (snapshots);
    buildMeterSegments (snapshots);
    buildBarMap (snapshots);
}

void NonAraTimelineMaps::buildTempoSegments (const std::vector<TransportSnapshot>& snapshots)
{
    for (const auto& s : snapshots)
    {
        // Compared with the last segment added, not the last snapshot, so a slow drift still opens
        // one: after 120, 120.008 is skipped but 120.016 is kept.
        const auto bpm = usableBpm (s.bpm);

        // A tempo that wobbles by a hundredth of a BPM or less is the same tempo.
        if (! tempoSegments.empty() && std::abs (bpm - tempoSegments.back().bpm) <= sameTempoBpm)
            continue;

        tempoSegments.push_back ({ barStartSeconds (s), bpm, 0.0 });
    }

    // Bar starts are worked out per snapshot and can be out of order; the running sum below needs
    // them ascending.
    sortAndCollapseSameInstants (tempoSegments, tempoStart);

    for (size_t i = 1; i < tempoSegments.size(); ++i)
    {
        const auto& previous = tempoSegments[i - 1];
        auto& segment = tempoSegments[i];
        segment.startQuarters = previous.startQuarters
                                + previous.bpm / 60.0 * std::max (0.0, segment.startSeconds - previous.startSeconds);
    }
}

void NonAraTimelineMaps::buildMeterSegments (const std::vector<TransportSnapshot>& snapshots)
{
    for (const auto& s : snapshots)
    {
        const auto numerator = usableNumerator (s.timeSigNumerator);
        const auto denominator = usableDenominator (s.timeSigDenominator);

        if (! meterSegments.empty() && meterSegments.back().numerator == numerator
            && meterSegments.back().denominator == denominator)
            continue;

        meterSegments.push_back ({ barStartSeconds (s), numerator, denominator });
    }

    sortAndCollapseSameInstants (meterSegments, meterStart);
}

void NonAraTimelineMaps::buildBarMap (const std::vector<TransportSnapshot>& snapshots)
{
    if (snapshots.empty())
        return;

    // The anchor is the last snapshot of the first run inside one bar: by then the host
    // has settled on where that bar starts.
    size_t anchorIndex = 0;

    while (anchorIndex + 1 < snapshots.size() && snapshots[anchorIndex + 1].barNumber == snapshots[anchorIndex].barNumber
           && std::abs (snapshots[anchorIndex + 1].ppqBarStart - snapshots[anchorIndex].ppqBarStart) <= sameBarStartQuarters)
        ++anchorIndex;

    const auto& anchor = snapshots[anchorIndex];
    const auto anchorBar = usableBarNumber (std::max (anchor.barNumber, 1));
    const auto anchorBpm = usableBpm (anchor.bpm);
    const auto& anchorMeter = meterAtTime (anchor.timeSeconds);
    const auto anchorBarStart = anchor.timeSeconds - (anchor.ppqPosition - anchor.ppqBarStart) * 60.0 / anchorBpm;
    // Counts back whole bars of the anchor's meter and tempo. In 4/4 at 120 BPM a bar lasts 240 *
    // 4 / (4 * 120) = 2 s, so an anchor bar 3 that starts at 10 s puts bar 1 at 6 s.
    const auto firstBarStart = anchorBarStart
                               - (anchorBar - 1) * 240.0 * anchorMeter.numerator / (anchorMeter.denominator * anchorBpm);

    auto lastBar = anchorBar;

    // Takes the highest number of all snapshots, since the last one may lie in an earlier bar.
    for (const auto& s : snapshots)
        lastBar = std::max (lastBar, usableBarNumber (s.barNumber));

    barTempoLookupIndex = -1;
    meterLookupIndex = -1;
    barMap.reserve (static_cast<size_t> (lastBar) + 1);

    auto start = firstBarStart;

    // One bar beyond the highest number is mapped too. The tempo and meter at a bar's start hold
    // for its whole length, and each bar begins where the one before ended.
    for (int32_t bar = 1; bar <= lastBar + 1; ++bar)
    {
        const auto bpm = tempoAtTimeForBars (start);
        const auto& meter = meterAtTime (start);
        const auto end = start + meter.numerator * 240.0 / (meter.denominator * bpm);
        barMap.push_back ({ bar, start, end, meter.numerator, meter.denominator, bpm });
        start = end;
    }
}

//==============================================================================
double NonAraTimelineMaps::tempoAtTimeForBars (double seconds) const
{
    if (tempoSegments.empty())
        return defaultBpm;

    if (seconds <= tempoSegments.front().startSeconds)
        return tempoSegments.front().bpm;

    return tempoSegments[(size_t) findLastStartingAtOrBefore (tempoSegments, seconds, barTempoLookupIndex, tempoStart)].bpm;
}

// The reference points into this object's segments unless there are none, so it is valid only as
// long as they are.
const NonAraTimelineMaps::MeterSegment& NonAraTimelineMaps::meterAtTime (double seconds) const
{
    if (meterSegments.empty())
        return fallbackMeter;

    if (seconds <= meterSegments.front().startSeconds)
        return meterSegments.front();

    return meterSegments[(size_t) findLastStartingAtOrBefore (meterSegments, seconds, meterLookupIndex, meterStart)];
}

double NonAraTimelineMaps::quartersAtTime (double seconds) const
{
    if (tempoSegments.empty())
        return seconds * defaultBpm / 60.0;

    // Times before the first segment are moved to its start, which is quarter 0.
    const auto x = std::max (seconds, tempoSegments.front().startSeconds);
    const auto& segment = tempoSegments[(size_t) findLastStartingAtOrBefore (tempoSegments, x, tempoLookupIndex, tempoStart)];
    // From a 90 BPM segment at 4 s and quarter 8, a time of 6 s gives 8 + 1.5 * 2 = 11.
    return segment.startQuarters + segment.bpm / 60.0 * std::max (0.0, x - segment.startSeconds);
}

double NonAraTimelineMaps::timeAtQuarters (double quarters) const
{
    if (tempoSegments.empty())
        return quarters * 60.0 / defaultBpm;

    if (quarters <= tempoSegments.front().startQuarters)
        return tempoSegments.front().startSeconds;

    // The position lies past the first segment's here, so the bound is never begin() and std::prev
    // is valid.
    const auto after = std::upper_bound (tempoSegments.begin(), tempoSegments.end(), quarters,
                                         [] (double q, const TempoSegment& s) { return q < s.startQuarters; });
    const auto& segment = *std::prev (after);
    return segment.startSeconds + std::max (0.0, quarters - segment.startQuarters) * 60.0 / segment.bpm;
}
