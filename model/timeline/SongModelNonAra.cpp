#include "model/timeline/SongModelNonAra.h"

#include "model/timeline/MidiFileWriter.h"
#include "model/timeline/MidiMetaEvents.h"

#include <algorithm>
#include <cmath>
#include <tuple>

const SongModelNonAra::MeterSegment SongModelNonAra::fallback { 0.0, 4, 4 };

namespace
{
constexpr double defaultBpm = 120.0;
constexpr int32_t defaultBeatUnit = 4;
constexpr int32_t largestNumerator = 64;
constexpr int32_t largestDenominator = 64;
constexpr int32_t defaultTicksPerQuarterNote = 960;
constexpr int32_t largestTicksPerQuarterNote = 0x7fff;
constexpr double sameInstantSeconds = 1e-6;
constexpr double sameTempoBpm = 0.01;
constexpr double sameBarStartQuarters = 1e-6;

// The ranges of a sane transport. Hosts keep tempi between a few and 999 BPM; no session
// reaches four months (1e7 s) or 1e8 quarter notes. A snapshot outside them comes from a
// damaged host or saved state; within them every time, quarter position and tick this
// model derives stays far inside the range of a double's integers and of int64_t.
constexpr double slowestBpm = 1.0;
constexpr double fastestBpm = 1000.0;
constexpr double largestSeconds = 1e7;
constexpr double largestQuarters = 1e8;

// Ticks are kept within ±2^61, so that the difference of two never overflows int64_t.
constexpr double largestTicks = 2305843009213693952.0;

double usableBpm (double bpm)
{
    return bpm >= slowestBpm && bpm <= fastestBpm ? bpm : defaultBpm;
}

int32_t usableNumerator (int32_t numerator)
{
    return numerator >= 1 && numerator <= largestNumerator ? numerator : defaultBeatUnit;
}

int32_t usableDenominator (int32_t denominator)
{
    const bool powerOfTwo = denominator >= 1 && (denominator & (denominator - 1)) == 0;
    return powerOfTwo && denominator <= largestDenominator ? denominator : defaultBeatUnit;
}

int32_t usableBarNumber (int32_t barNumber)
{
    return std::min (barNumber, SongModelNonAra::largestBarNumber);
}

bool hasSaneTimes (const TransportSnapshot& s)
{
    return std::abs (s.timeSeconds) <= largestSeconds && std::abs (s.ppqPosition) <= largestQuarters
           && std::abs (s.ppqBarStart) <= largestQuarters;
}

/** Where the bar that holds the snapshot's block starts, in seconds. */
double barStartSeconds (const TransportSnapshot& s)
{
    return s.timeSeconds + (s.ppqBarStart - s.ppqPosition) * 60.0 / usableBpm (s.bpm);
}

/** Sorts by start (stably) and lets an item replace the one kept before it when their
    starts lie less than a microsecond apart. */
template <typename Item, typename StartOf>
void sortAndCollapseSameInstants (std::vector<Item>& items, StartOf startOf)
{
    std::stable_sort (items.begin(), items.end(),
                      [&] (const Item& a, const Item& b) { return startOf (a) < startOf (b); });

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

/** The index of the last item whose start is at or before t, for a t after the first
    start. Tries the cached index first and steps forward from it; otherwise bisects.
    The index found is cached. */
template <typename Item, typename StartOf>
int32_t findLastStartingAtOrBefore (const std::vector<Item>& items, double t, int32_t& cachedIndex, StartOf startOf)
{
    const auto count = static_cast<int32_t> (items.size());
    auto index = cachedIndex;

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

const auto tempoStart = [] (const SongModelNonAra::TempoSegment& s) { return s.startSeconds; };
const auto meterStart = [] (const SongModelNonAra::MeterSegment& s) { return s.startSeconds; };
} // namespace

//==============================================================================
SongModelNonAra::SongModelNonAra()
    : m_defaultKeySignature (DefaultKeySignature())
{
}

SongModelNonAra::~SongModelNonAra() = default;

void SongModelNonAra::SetCapturedTransportEvents (const std::vector<TransportSnapshot>& events)
{
    if (events.empty())
        return;

    for (const auto& e : events)
        if (hasSaneTimes (e)) // a damaged time would break the ordering every map relies on
            m_snapshots.push_back (e);

    sortAndCollapseSameInstants (m_snapshots, [] (const TransportSnapshot& s) { return s.timeSeconds; });

    invalidateCaches();
    RebuildCaches();
}

void SongModelNonAra::RebuildCaches()
{
    rebuildTempoSegments();
    rebuildMeterSegments();
    rebuildBarMap();
    callListeners ([] (Listener& l) { l.onBeatsChanged(); });
}

void SongModelNonAra::RestoreState (std::vector<TransportSnapshot> snapshots, std::vector<KeySignature> keySignatures,
                                    KeySignature defaultKeySignature, int32_t ticksPerQuarterNote)
{
    snapshots.erase (std::remove_if (snapshots.begin(), snapshots.end(),
                                     [] (const TransportSnapshot& s) { return ! hasSaneTimes (s); }),
                     snapshots.end());

    m_snapshots = std::move (snapshots);
    m_nonAraKeySignatures = std::move (keySignatures);
    m_defaultKeySignature = std::move (defaultKeySignature);
    m_ticksPerQuarterNote = ticksPerQuarterNote >= 1 && ticksPerQuarterNote <= largestTicksPerQuarterNote
                                ? ticksPerQuarterNote
                                : defaultTicksPerQuarterNote;

    invalidateCaches();
    RebuildCaches();
}

void SongModelNonAra::invalidateCaches()
{
    m_tempoSegmentsValid = false;
    m_meterSegmentsValid = false;
    m_barMapValid = false;
    m_tempoLookupIndex = -1;
    m_barTempoLookupIndex = -1;
    m_meterLookupIndex = -1;
}

const std::vector<SongModelNonAra::TempoSegment>& SongModelNonAra::GetTempoSegments() const
{
    if (! m_tempoSegmentsValid)
        rebuildTempoSegments();

    return m_tempoSegments;
}

const std::vector<SongModelNonAra::MeterSegment>& SongModelNonAra::GetMeterSegments() const
{
    if (! m_meterSegmentsValid)
        rebuildMeterSegments();

    return m_meterSegments;
}

const std::vector<SongModelNonAra::BarMapInfo>& SongModelNonAra::GetBarMap()
{
    if (! m_barMapValid)
        rebuildBarMap();

    return m_barMap;
}

//==============================================================================
void SongModelNonAra::rebuildTempoSegments() const
{
    m_tempoSegments.clear();
    m_tempoSegmentsValid = true;
    m_tempoLookupIndex = -1;
    m_barTempoLookupIndex = -1;

    for (const auto& s : m_snapshots)
    {
        const auto bpm = usableBpm (s.bpm);

        // A tempo that wobbles by a hundredth of a BPM or less is the same tempo.
        if (! m_tempoSegments.empty() && std::abs (bpm - m_tempoSegments.back().bpm) <= sameTempoBpm)
            continue;

        m_tempoSegments.push_back ({ barStartSeconds (s), bpm, 0.0 });
    }

    sortAndCollapseSameInstants (m_tempoSegments, tempoStart);

    for (size_t i = 1; i < m_tempoSegments.size(); ++i)
    {
        const auto& previous = m_tempoSegments[i - 1];
        auto& segment = m_tempoSegments[i];
        segment.startQuarters = previous.startQuarters
                                + previous.bpm / 60.0 * std::max (0.0, segment.startSeconds - previous.startSeconds);
    }
}

void SongModelNonAra::rebuildMeterSegments() const
{
    m_meterSegments.clear();
    m_meterSegmentsValid = true;
    m_meterLookupIndex = -1;

    for (const auto& s : m_snapshots)
    {
        const auto numerator = usableNumerator (s.timeSigNumerator);
        const auto denominator = usableDenominator (s.timeSigDenominator);

        if (! m_meterSegments.empty() && m_meterSegments.back().numerator == numerator
            && m_meterSegments.back().denominator == denominator)
            continue;

        m_meterSegments.push_back ({ barStartSeconds (s), numerator, denominator });
    }

    sortAndCollapseSameInstants (m_meterSegments, meterStart);
}

void SongModelNonAra::rebuildBarMap()
{
    m_barMap.clear();
    m_barMapValid = true;

    if (m_snapshots.empty())
        return;

    if (! m_tempoSegmentsValid)
        rebuildTempoSegments();

    if (! m_meterSegmentsValid)
        rebuildMeterSegments();

    // The anchor is the last snapshot of the first run inside one bar: by then the host
    // has settled on where that bar starts.
    size_t anchorIndex = 0;

    while (anchorIndex + 1 < m_snapshots.size()
           && m_snapshots[anchorIndex + 1].barNumber == m_snapshots[anchorIndex].barNumber
           && std::abs (m_snapshots[anchorIndex + 1].ppqBarStart - m_snapshots[anchorIndex].ppqBarStart) <= sameBarStartQuarters)
        ++anchorIndex;

    const auto& anchor = m_snapshots[anchorIndex];
    const auto anchorBar = usableBarNumber (std::max (anchor.barNumber, 1));
    const auto anchorBpm = usableBpm (anchor.bpm);
    const auto& anchorMeter = meterAtTime (anchor.timeSeconds);
    const auto anchorBarStart = anchor.timeSeconds - (anchor.ppqPosition - anchor.ppqBarStart) * 60.0 / anchorBpm;
    const auto firstBarStart = anchorBarStart
                               - (anchorBar - 1) * 240.0 * anchorMeter.numerator / (anchorMeter.denominator * anchorBpm);

    auto lastBar = anchorBar;

    for (const auto& s : m_snapshots)
        lastBar = std::max (lastBar, usableBarNumber (s.barNumber));

    m_barTempoLookupIndex = -1;
    m_meterLookupIndex = -1;
    m_barMap.reserve (static_cast<size_t> (lastBar) + 1);

    auto start = firstBarStart;

    for (int32_t bar = 1; bar <= lastBar + 1; ++bar)
    {
        const auto bpm = tempoAtTimeForBars (start);
        const auto& meter = meterAtTime (start);
        const auto end = start + meter.numerator * 240.0 / (meter.denominator * bpm);
        m_barMap.push_back ({ bar, start, end, meter.numerator, meter.denominator, bpm });
        start = end;
    }
}

double SongModelNonAra::tempoAtTimeForBars (double seconds) const
{
    if (m_tempoSegments.empty())
        return defaultBpm;

    if (seconds <= m_tempoSegments.front().startSeconds)
        return m_tempoSegments.front().bpm;

    const auto index = findLastStartingAtOrBefore (m_tempoSegments, seconds, m_barTempoLookupIndex, tempoStart);
    return m_tempoSegments[(size_t) index].bpm;
}

const SongModelNonAra::MeterSegment& SongModelNonAra::meterAtTime (double seconds) const
{
    if (! m_meterSegmentsValid)
        rebuildMeterSegments();

    if (m_meterSegments.empty())
        return fallback;

    if (seconds <= m_meterSegments.front().startSeconds)
        return m_meterSegments.front();

    return m_meterSegments[(size_t) findLastStartingAtOrBefore (m_meterSegments, seconds, m_meterLookupIndex, meterStart)];
}

double SongModelNonAra::computeBeatsFromTime (double seconds) const
{
    if (! m_tempoSegmentsValid)
        rebuildTempoSegments();

    if (m_tempoSegments.empty())
        return seconds * defaultBpm / 60.0;

    const auto x = std::max (seconds, m_tempoSegments.front().startSeconds);
    const auto& segment = m_tempoSegments[(size_t) findLastStartingAtOrBefore (m_tempoSegments, x, m_tempoLookupIndex, tempoStart)];
    return segment.startQuarters + segment.bpm / 60.0 * std::max (0.0, x - segment.startSeconds);
}

double SongModelNonAra::secondsToQuarterNotes (double seconds) const
{
    return computeBeatsFromTime (seconds);
}

double SongModelNonAra::quarterNotesToSeconds (double quarterNotes) const
{
    if (! m_tempoSegmentsValid)
        rebuildTempoSegments();

    if (m_tempoSegments.empty())
        return quarterNotes * 60.0 / defaultBpm;

    if (quarterNotes <= m_tempoSegments.front().startQuarters)
        return m_tempoSegments.front().startSeconds;

    const auto after = std::upper_bound (m_tempoSegments.begin(), m_tempoSegments.end(), quarterNotes,
                                         [] (double q, const TempoSegment& s) { return q < s.startQuarters; });
    const auto& segment = *std::prev (after);
    return segment.startSeconds + std::max (0.0, quarterNotes - segment.startQuarters) * 60.0 / segment.bpm;
}

//==============================================================================
std::pair<double, double> SongModelNonAra::GetBeginEndBarTimes (double start, double end)
{
    const auto& bars = GetBarMap();

    if (bars.empty() || ! (start < end))
        return { start, end };

    const BarMapInfo* first = nullptr;
    const BarMapInfo* last = nullptr;

    for (const auto& bar : bars)
    {
        if (bar.startSeconds > end)
            break;

        if (bar.startSeconds < end && start < bar.endSeconds)
        {
            if (first == nullptr)
                first = &bar;

            last = &bar;
        }
    }

    if (first == nullptr)
        return { start, end };

    return { first->startSeconds, last->endSeconds };
}

void SongModelNonAra::GetBeatsInRange (double start, double end, bool, bool wholeBars, std::vector<BarInfo>& out)
{
    out.clear();

    if (end <= start || GetBarMap().empty())
        return;

    if (wholeBars)
    {
        std::tie (start, end) = GetBeginEndBarTimes (start, end);

        if (! (end > start))
            return;
    }

    for (const auto& bar : m_barMap)
    {
        if (bar.endSeconds <= start)
            continue;

        if (bar.startSeconds > end)
            break;

        // Every beat of an overlapping bar, also those outside the range.
        const auto beatLength = 240.0 / (bar.denominator * bar.bpm);

        for (int32_t m = 0; m < bar.numerator; ++m)
            out.push_back ({ bar.barNumber, bar.startSeconds + m * beatLength, m + 1, bar.numerator });
    }
}

float SongModelNonAra::GetSnappingDivisionLength (double seconds, SnappingValue v)
{
    const auto& bars = GetBarMap();

    if (bars.empty())
        return 0.25f;

    const auto s = GetSnappingSetting (v);
    const auto containing = std::find_if (bars.begin(), bars.end(), [seconds] (const BarMapInfo& bar) { return bar.startSeconds <= seconds && seconds < bar.endSeconds; });
    const auto& bar = containing != bars.end() ? *containing : bars.back();

    return static_cast<float> ((bar.endSeconds - bar.startSeconds) / GetSnappingAsNumBarSubdivisions (bar.numerator, s));
}

const SongDataModel::KeySignature& SongModelNonAra::GetKeySignatureAtTime (double seconds)
{
    const auto& keys = m_nonAraKeySignatures;

    if (keys.empty())
        return m_defaultKeySignature;

    if (seconds <= keys.front().time)
        return keys.front();

    const auto after = std::upper_bound (keys.begin(), keys.end(), seconds,
                                         [] (double t, const KeySignature& k) { return t < k.time; });
    return *std::prev (after);
}

//==============================================================================
int64_t SongModelNonAra::secondsToTicks (double seconds) const
{
    // The maps stay in range, but a note's time comes from the caller: saturate. A time
    // that is not a number lands beyond the end, where the MIDI writer refuses it.
    const auto ticks = computeBeatsFromTime (seconds) * m_ticksPerQuarterNote;
    return std::isnan (ticks) ? static_cast<int64_t> (largestTicks)
                              : std::llround (std::clamp (ticks, -largestTicks, largestTicks));
}

void SongModelNonAra::buildMidiTempoAndTimeSigMeta (juce::MidiMessageSequence& metaTrack, int64_t startTick) const
{
    const auto& tempi = GetTempoSegments();
    const auto& meters = GetMeterSegments();

    const auto addEvent = [&metaTrack] (juce::MidiMessage event, int64_t tick) {
        event.setTimeStamp (static_cast<double> (tick));

        if (const auto count = metaTrack.getNumEvents(); count > 0)
        {
            auto& last = metaTrack.getEventPointer (count - 1)->message;
            const bool sameKind = (last.isTempoMetaEvent() && event.isTempoMetaEvent())
                                  || (last.isTimeSignatureMetaEvent() && event.isTimeSignatureMetaEvent());

            if (sameKind && last.getTimeStamp() == event.getTimeStamp())
            {
                last = event;
                return;
            }
        }

        metaTrack.addEvent (event);
    };

    // The segments hold usable values only, so every event below exists.
    const auto& firstMeter = meters.empty() ? fallback : meters.front();
    addEvent (lyrax::MidiMetaEvents::timeSignature (firstMeter.numerator, firstMeter.denominator), 0);

    if (const auto tempo = lyrax::MidiMetaEvents::tempo (tempi.empty() ? defaultBpm : tempi.front().bpm))
        addEvent (*tempo, 0);

    for (size_t i = 1; i < meters.size(); ++i)
        if (const auto tick = secondsToTicks (meters[i].startSeconds) - startTick; tick > 0)
            addEvent (lyrax::MidiMetaEvents::timeSignature (meters[i].numerator, meters[i].denominator), tick);

    for (size_t i = 1; i < tempi.size(); ++i)
        if (const auto tick = secondsToTicks (tempi[i].startSeconds) - startTick; tick > 0)
            if (const auto tempo = lyrax::MidiMetaEvents::tempo (tempi[i].bpm))
                addEvent (*tempo, tick);
}

bool SongModelNonAra::WriteMidiWithMeta (const juce::File& file, juce::MidiMessageSequence& notes,
                                         double start, double, const MidiExportOptions&)
{
    const auto startTick = secondsToTicks (start);

    for (auto* holder : notes)
        holder->message.setTimeStamp (static_cast<double> (secondsToTicks (holder->message.getTimeStamp()) - startTick));

    juce::MidiMessageSequence metaTrack;
    buildMidiTempoAndTimeSigMeta (metaTrack, startTick);

    return lyrax::MidiFileWriter::write (file, metaTrack, notes, m_ticksPerQuarterNote).wasOk();
}
