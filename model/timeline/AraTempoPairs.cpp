/*
 * Derives tempi from the host's entries, which pair a time with a quarter position: the quarters
 * between two neighbours over the time between them give the tempo. The pairs are then sorted and
 * those at one time merged.
 */
#include "model/timeline/AraTempoPairs.h"

#include <algorithm>

namespace zelk
{
namespace
{
    constexpr double defaultBpm = 120.0;
    constexpr double shortestTempoInterval = 1.0e-6; // seconds; a shorter interval gives no usable tempo
    constexpr double sameTimeTolerance = 1.0e-12;    // seconds; pairs this close are one
} // namespace

std::vector<std::pair<double, double>> tempoPairsFromARA (const std::vector<arakit::ContentTempoEntry>& entries)
{
    std::vector<std::pair<double, double>> pairs;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        if (i + 1 == entries.size())
        {
            pairs.emplace_back (e.timePosition, pairs.empty() ? defaultBpm : pairs.back().second);
            break;
        }

        const auto& f = entries[i + 1];
        const auto interval = f.timePosition - e.timePosition;
        // Also skips an entry that lies later than its successor, where the interval is negative.
        if (interval < shortestTempoInterval)
            continue;

        // Entries at 0 s, quarter 0 and 2 s, quarter 4 give 4 * 60 / 2 = 120 BPM.
        const auto bpm = (f.quarterPosition - e.quarterPosition) * 60.0 / interval;
        if (bpm > 0.0)
            pairs.emplace_back (e.timePosition, bpm);
    }

    // The sort must be stable for the merge below, where the later of two equal times wins.
    std::stable_sort (pairs.begin(), pairs.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::pair<double, double>> unique;
    for (const auto& pair : pairs)
    {
        if (! unique.empty() && pair.first - unique.back().first <= sameTimeTolerance)
            unique.back() = pair; // of two pairs at one time the later counts
        else
            unique.push_back (pair);
    }
    return unique;
}
} // namespace zelk
