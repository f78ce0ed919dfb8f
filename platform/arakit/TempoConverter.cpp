/*
 * Maps seconds to quarters and back over one cleaned list of tempo entries. The constructor makes
 * the list strictly increasing in both coordinates, and both conversions rely on that, sharing one
 * interpolation with the coordinates swapped.
 */
#include "platform/arakit/TempoConverter.h"

#include <algorithm>

namespace arakit
{
namespace
{
    constexpr double defaultQuartersPerSecond = 2.0; // 120 BPM

    /** Interpolates along the pair of entries that covers x, or the nearest pair beyond the
    ends. `from` and `to` pick the two coordinates of an entry. */
    template <typename From, typename To>
    double convert (const std::vector<ContentTempoEntry>& entries, double x, From from, To to)
    {
        // Needs at least two entries; the callers handle none and one themselves.
        const auto next = std::upper_bound (entries.begin(), entries.end(), x,
                                            [&] (double value, const ContentTempoEntry& e) { return value < from (e); });
        // Clamping picks the end pair for x outside the entries. With (0 s, 0 q), (2 s, 4 q), (4
        // s, 12 q), time 3 gives index 2 and 4 + 1 * 8 / 2 = 8 quarters; time 5 gives index 3,
        // clamped to 2, and 4 + 3 * 8 / 2 = 16.
        const auto index = juce::jlimit<std::ptrdiff_t> (1, static_cast<std::ptrdiff_t> (entries.size()) - 1,
                                                         std::distance (entries.begin(), next));
        const auto& a = entries[static_cast<size_t> (index - 1)];
        const auto& b = entries[static_cast<size_t> (index)];
        return to (a) + (x - from (a)) * (to (b) - to (a)) / (from (b) - from (a));
    }

    double timeOf (const ContentTempoEntry& e) { return e.timePosition; }
    double quarterOf (const ContentTempoEntry& e) { return e.quarterPosition; }
} // namespace

TempoConverter::TempoConverter (std::vector<ContentTempoEntry> tempoEntries)
{
    std::stable_sort (tempoEntries.begin(), tempoEntries.end(),
                      [] (const ContentTempoEntry& a, const ContentTempoEntry& b) { return a.timePosition < b.timePosition; });

    // Strict growth in both coordinates keeps the divisor in convert above zero. Of (0, 0), (1,
    // 2), (1, 3), (2, 2), (3, 6) the first, second and last stay; the stable sort lets the first
    // given of equal times win.
    for (const auto& entry : tempoEntries)
        if (entries.empty() || (entry.timePosition > entries.back().timePosition && entry.quarterPosition > entries.back().quarterPosition))
            entries.push_back (entry);
}

TempoConverter::TempoConverter (const HostContentReader<ContentTempoEntry>& reader)
    : TempoConverter (reader.getAllEvents())
{}

double TempoConverter::getQuarterForTime (double timePosition) const
{
    if (entries.empty())
        return timePosition * defaultQuartersPerSecond;
    // One entry at 10 s and quarter 8 puts 11 s at 8 + 1 * 2 = 10.
    if (entries.size() == 1)
        return entries.front().quarterPosition + (timePosition - entries.front().timePosition) * defaultQuartersPerSecond;
    return convert (entries, timePosition, timeOf, quarterOf);
}

double TempoConverter::getTimeForQuarter (double quarterPosition) const
{
    if (entries.empty())
        return quarterPosition / defaultQuartersPerSecond;
    if (entries.size() == 1)
        return entries.front().timePosition + (quarterPosition - entries.front().quarterPosition) / defaultQuartersPerSecond;
    return convert (entries, quarterPosition, quarterOf, timeOf);
}
} // namespace arakit
