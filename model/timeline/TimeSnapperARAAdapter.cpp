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

TimeSnapperARAAdapter::TimeSnapperARAAdapter (arakit::MusicalContext& context)
    : m_context (context)
{}

void TimeSnapperARAAdapter::buildTempoMapFromARA()
{
    m_tempoMap.clear();

    auto pairs = arakit::HostContentReader<arakit::ContentTempoEntry>::isAvailable (m_context)
                     ? tempoPairsFromARA (arakit::HostContentReader<arakit::ContentTempoEntry> (m_context).getAllEvents())
                     : std::vector<std::pair<double, double>> {};
    if (pairs.empty())
        pairs.emplace_back (0.0, defaultBpm);

    for (const auto& [time, bpm] : pairs)
    {
        const auto safeBpm = std::max (bpm, slowestBpm);
        auto quarter = 0.0;
        if (! m_tempoMap.empty())
        {
            const auto& previous = m_tempoMap.back();
            quarter = previous.quarter + previous.bpm / 60.0 * std::max (0.0, time - previous.time);
        }
        m_tempoMap.push_back ({ time, quarter, safeBpm });
    }
}

void TimeSnapperARAAdapter::buildBarsFromARA()
{
    m_bars.clear();
    if (! arakit::HostContentReader<arakit::ContentBarSignature>::isAvailable (m_context))
        return;

    const arakit::HostContentReader<arakit::ContentBarSignature> reader (m_context);
    for (const auto& signature : reader.getAllEvents())
        m_bars.push_back ({ signature.position, signature.numerator, signature.denominator });
    BarSignatureMap::sortByTime (m_bars);
}

double TimeSnapperARAAdapter::secondsToQuarters (double seconds) const
{
    if (m_tempoMap.empty())
        return 0.0;

    const auto next = std::upper_bound (m_tempoMap.begin(), m_tempoMap.end(), seconds,
                                        [] (double t, const TempoSeg& s) { return t < s.time; });
    const auto index = next == m_tempoMap.begin() ? size_t { 0 } : static_cast<size_t> (std::distance (m_tempoMap.begin(), next) - 1);
    const auto& segment = m_tempoMap[index];

    auto t = seconds;
    if (index + 1 < m_tempoMap.size())
        t = std::clamp (t, segment.time, m_tempoMap[index + 1].time);

    return segment.quarter + (t - segment.time) * segment.bpm / 60.0;
}

double TimeSnapperARAAdapter::quartersToSeconds (double quarters) const
{
    if (m_tempoMap.empty())
        return 0.0;

    const auto next = std::upper_bound (m_tempoMap.begin(), m_tempoMap.end(), quarters,
                                        [] (double q, const TempoSeg& s) { return q < s.quarter; });
    const auto& segment = next == m_tempoMap.begin() ? m_tempoMap.front() : *std::prev (next);
    return segment.time + (quarters - segment.quarter) * 60.0 / segment.bpm;
}
} // namespace zelk
