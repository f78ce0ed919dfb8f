/*
 * Copies a host's tempo entries and bar signatures into local lists and converts between seconds
 * and quarter notes along the tempo list. Each tempo segment stores the quarter notes reached at
 * its start, so a conversion needs just one search and one linear step. Until buildTempoMapFromARA
 * has run, both conversions return 0.
 */
#include "model/timeline/TimeSnapperARAAdapter.h"

#include "model/timeline/AraTempoPairs.h"
#include "platform/arakit/HostContentReader.h"

#include <algorithm>
#include <utility>

namespace zelk
{
namespace
{
    constexpr double defaultBpm = 120.0;
    constexpr double slowestBpm = 1.0e-6;
} // namespace

TimeSnapperARAAdapter::TimeSnapperARAAdapter (arakit::MusicalContext& musicalContext)
    : context (musicalContext)
{}

void TimeSnapperARAAdapter::buildTempoMapFromARA()
{
    tempoMap.clear();

    auto pairs = arakit::HostContentReader<arakit::ContentTempoEntry>::isAvailable (context)
                     ? tempoPairsFromARA (arakit::HostContentReader<arakit::ContentTempoEntry> (context).getAllEvents())
                     : std::vector<std::pair<double, double>> {};
    if (pairs.empty())
        pairs.emplace_back (0.0, defaultBpm);

    for (const auto& [time, bpm] : pairs)
    {
        // The floor keeps the tempo above zero, because quartersToSeconds divides by it.
        const auto safeBpm = std::max (bpm, slowestBpm);
        auto quarter = 0.0;
        if (! tempoMap.empty())
        {
            const auto& previous = tempoMap.back();
            // Adds what the previous segment covers: after 120 BPM from 0 s, a segment at 10 s
            // starts at quarter 20. The max keeps quarters from running backwards, which the
            // search in quartersToSeconds depends on.
            quarter = previous.quarter + previous.bpm / 60.0 * std::max (0.0, time - previous.time);
        }
        tempoMap.push_back ({ time, quarter, safeBpm });
    }
}

void TimeSnapperARAAdapter::buildBarsFromARA()
{
    bars.clear();
    if (! arakit::HostContentReader<arakit::ContentBarSignature>::isAvailable (context))
        return;

    const arakit::HostContentReader<arakit::ContentBarSignature> reader (context);
    for (const auto& signature : reader.getAllEvents())
        bars.push_back ({ signature.position, signature.numerator, signature.denominator });
    BarSignatureMap::sortByTime (bars);
}

double TimeSnapperARAAdapter::secondsToQuarters (double seconds) const
{
    if (tempoMap.empty())
        return 0.0;

    const auto next = std::upper_bound (tempoMap.begin(), tempoMap.end(), seconds,
                                        [] (double t, const TempoSeg& s) { return t < s.time; });
    const auto index = next == tempoMap.begin() ? size_t { 0 } : static_cast<size_t> (std::distance (tempoMap.begin(), next) - 1);
    const auto& segment = tempoMap[index];

    auto t = seconds;
    // With several segments, a time before the first is clamped to its start and gives quarter 0.
    // Behind the last there is no upper bound.
    if (index + 1 < tempoMap.size())
        t = std::clamp (t, segment.time, tempoMap[index + 1].time);

    return segment.quarter + (t - segment.time) * segment.bpm / 60.0;
}

double TimeSnapperARAAdapter::quartersToSeconds (double quarters) const
{
    if (tempoMap.empty())
        return 0.0;

    const auto next = std::upper_bound (tempoMap.begin(), tempoMap.end(), quarters,
                                        [] (double q, const TempoSeg& s) { return q < s.quarter; });
    // Quarters before the first segment extend its tempo backwards. With 120 BPM from 0 s and 60
    // BPM from 10 s (quarter 20), quarter 22 gives 10 + 2 * 60 / 60 = 12 s.
    const auto& segment = next == tempoMap.begin() ? tempoMap.front() : *std::prev (next);
    return segment.time + (quarters - segment.quarter) * 60.0 / segment.bpm;
}
} // namespace zelk
