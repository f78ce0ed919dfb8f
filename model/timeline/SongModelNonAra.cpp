/*
 * Holds the transport snapshots of a session and answers questions about bars, beats, snapping
 * lengths and time conversion from the maps built out of them; key signatures are kept in a list
 * of their own. A capture and a restore both drop snapshots with unusable times and then pass
 * through RebuildCaches, which replaces the maps and notifies the listeners. The queries reach the
 * maps through GetMaps. MIDI export places notes, tempi and time signatures with the same
 * secondsToTicks and the same start tick, so that they share one tick grid.
 */
#include "model/timeline/SongModelNonAra.h"

#include "model/timeline/MidiFileWriter.h"
#include "model/timeline/MidiMetaEvents.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
constexpr int32_t defaultTicksPerQuarterNote = 960;
// The division field of a standard MIDI file header has 15 bits for ticks per quarter note, which
// sets this limit.
constexpr int32_t largestTicksPerQuarterNote = 0x7fff;

// The ranges of a sane transport: no session reaches four months (1e7 s) or 1e8 quarter
// notes. A snapshot outside them comes from a damaged host or saved state; within them
// (and with the maps' tempo range) every time, quarter position and tick derived from the
// snapshots stays far inside the range of a double's integers and of int64_t.
constexpr double largestSeconds = 1e7;
constexpr double largestQuarters = 1e8;

// Ticks are kept within ±2^61, so that the difference of two never overflows int64_t.
constexpr double largestTicks = 2305843009213693952.0;

// A value that is not a number fails every <= comparison, so it is refused here without a test of
// its own. Tempo, signature and flags are not looked at.
bool hasSaneTimes (const TransportSnapshot& s)
{
    return std::abs (s.timeSeconds) <= largestSeconds && std::abs (s.ppqPosition) <= largestQuarters
           && std::abs (s.ppqBarStart) <= largestQuarters;
}
} // namespace

//==============================================================================
SongModelNonAra::SongModelNonAra()
    : defaultKeySignature (DefaultKeySignature())
{
}

SongModelNonAra::~SongModelNonAra() = default;

void SongModelNonAra::SetCapturedTransportEvents (const std::vector<TransportSnapshot>& events)
{
    // Returns before the rebuild, so listeners hear nothing. A list whose snapshots are all
    // refused below still rebuilds and notifies.
    if (events.empty())
        return;

    for (const auto& e : events)
        if (hasSaneTimes (e)) // a damaged time would break the ordering every map relies on
            snapshots.push_back (e);

    // The new snapshots were appended behind those of earlier captures, and a later capture may
    // cover an earlier stretch of the song, so the whole list is put in order, not just the new
    // part.
    NonAraTimelineMaps::sortAndCollapseSameInstants (snapshots, [] (const TransportSnapshot& s) { return s.timeSeconds; });

    // Cleared before the rebuild: should making the maps throw, the next query tries again instead
    // of using maps that no longer match the snapshots.
    mapsValid = false;
    RebuildCaches();
}

void SongModelNonAra::RebuildCaches()
{
    maps = NonAraTimelineMaps (snapshots);
    mapsValid = true;
    // Comes last because a listener may query the model from its callback and must then find the
    // new maps.
    callListeners ([] (Listener& l) { l.onBeatsChanged(); });
}

void SongModelNonAra::RestoreState (std::vector<TransportSnapshot> savedSnapshots, std::vector<KeySignature> savedKeySignatures,
                                    KeySignature savedDefaultKeySignature, int32_t savedTicksPerQuarterNote)
{
    savedSnapshots.erase (std::remove_if (savedSnapshots.begin(), savedSnapshots.end(),
                                          [] (const TransportSnapshot& s) { return ! hasSaneTimes (s); }),
                          savedSnapshots.end());

    snapshots = std::move (savedSnapshots);
    nonAraKeySignatures = std::move (savedKeySignatures);
    defaultKeySignature = std::move (savedDefaultKeySignature);
    // A resolution of 0 would put every event on tick 0, and one above the limit does not fit the
    // file header, so both fall back to the default.
    ticksPerQuarterNote = savedTicksPerQuarterNote >= 1 && savedTicksPerQuarterNote <= largestTicksPerQuarterNote
                              ? savedTicksPerQuarterNote
                              : defaultTicksPerQuarterNote;

    mapsValid = false;
    RebuildCaches();
}

const NonAraTimelineMaps& SongModelNonAra::GetMaps() const
{
    // The flag starts out false, so the first query on a new model builds the maps from an empty
    // snapshot list. This path tells no listener. The returned reference names the member itself,
    // so its contents change with the next rebuild.
    if (! mapsValid)
    {
        maps = NonAraTimelineMaps (snapshots);
        mapsValid = true;
    }

    return maps;
}

//==============================================================================
const SongModelNonAra::MeterSegment& SongModelNonAra::meterAtTime (double seconds) const
{
    return GetMaps().meterAtTime (seconds);
}

double SongModelNonAra::computeBeatsFromTime (double seconds) const
{
    return GetMaps().quartersAtTime (seconds);
}

double SongModelNonAra::secondsToQuarterNotes (double seconds) const
{
    return computeBeatsFromTime (seconds);
}

double SongModelNonAra::quarterNotesToSeconds (double quarterNotes) const
{
    return GetMaps().timeAtQuarters (quarterNotes);
}

//==============================================================================
std::pair<double, double> SongModelNonAra::GetBeginEndBarTimes (double start, double end)
{
    const auto& bars = GetBarMap();

    // Written as a negation so that a bound that is not a number also returns the range unchanged.
    if (bars.empty() || ! (start < end))
        return { start, end };

    const BarMapInfo* first = nullptr;
    const BarMapInfo* last = nullptr;

    for (const auto& bar : bars)
    {
        if (bar.startSeconds > end)
            break;

        // Both comparisons are strict, so a bar that merely touches the range is left out. With
        // bars of 2 s, the range 3 to 5 meets the bars at 2 and 4 and becomes 2 to 6, while 2 to 4
        // stays as it is.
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

    // Widening comes first, so the loop below works on the bar limits instead of the caller's
    // range.
    if (wholeBars)
    {
        std::tie (start, end) = GetBeginEndBarTimes (start, end);

        if (! (end > start))
            return;
    }

    for (const auto& bar : GetBarMap())
    {
        if (bar.endSeconds <= start)
            continue;

        // A bar that starts exactly at the end is still listed, unlike in GetBeginEndBarTimes:
        // with bars of 2 s, the range 0 to 2 also yields the beats of the bar at 2.
        if (bar.startSeconds > end)
            break;

        // Every beat of an overlapping bar, also those outside the range.
        const auto beatLength = 240.0 / (bar.denominator * bar.bpm);

        // A beat is one unit of the denominator while the tempo counts quarter notes: at 120 BPM a
        // beat lasts 240 / (4 * 120) = 0.5 s in 4/4 and 240 / (8 * 120) = 0.25 s in 6/8.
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
    // A time that no bar contains, before the first as well as after the last, takes its length
    // from the last bar.
    const auto containing = std::find_if (bars.begin(), bars.end(), [seconds] (const BarMapInfo& bar) { return bar.startSeconds <= seconds && seconds < bar.endSeconds; });
    const auto& bar = containing != bars.end() ? *containing : bars.back();

    return static_cast<float> ((bar.endSeconds - bar.startSeconds) / GetSnappingAsNumBarSubdivisions (bar.numerator, s));
}

const SongDataModel::KeySignature& SongModelNonAra::GetKeySignatureAtTime (double seconds)
{
    const auto& keys = nonAraKeySignatures;

    if (keys.empty())
        return defaultKeySignature;

    // Besides answering early times with the first key, this ensures that the search below never
    // returns the beginning, where std::prev would step out of the list.
    if (seconds <= keys.front().time)
        return keys.front();

    // Finds the first key that starts after the time; the one before it is in force, so a key
    // applies from its own start on. The search relies on the keys being in time order.
    const auto after = std::upper_bound (keys.begin(), keys.end(), seconds,
                                         [] (double t, const KeySignature& k) { return t < k.time; });
    return *std::prev (after);
}

//==============================================================================
int64_t SongModelNonAra::secondsToTicks (double seconds) const
{
    // The maps stay in range, but a note's time comes from the caller: saturate. A time
    // that is not a number lands beyond the end, where the MIDI writer refuses it.
    const auto ticks = computeBeatsFromTime (seconds) * ticksPerQuarterNote;
    // The test for not-a-number must come first, since std::clamp would pass such a value on to
    // llround, whose result is then unspecified. In range, 1 s at 120 BPM is 2 quarter notes, or
    // 1920 ticks at 960 per quarter note.
    return std::isnan (ticks) ? static_cast<int64_t> (largestTicks)
                              : std::llround (std::clamp (ticks, -largestTicks, largestTicks));
}

void SongModelNonAra::buildMidiTempoAndTimeSigMeta (juce::MidiMessageSequence& metaTrack, int64_t startTick) const
{
    const auto& tempi = GetTempoSegments();
    const auto& meters = GetMeterSegments();

    // Segments that lie close together can round to the same tick. The new event is therefore
    // compared with the final one in the sequence and overwrites it when kind and tick agree.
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
    const auto& firstMeter = meters.empty() ? NonAraTimelineMaps::fallbackMeter : meters.front();
    addEvent (lyrax::MidiMetaEvents::timeSignature (firstMeter.numerator, firstMeter.denominator), 0);

    if (const auto tempo = lyrax::MidiMetaEvents::tempo (tempi.empty() ? NonAraTimelineMaps::defaultBpm : tempi.front().bpm))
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

    // Changes the caller's sequence in place, from seconds to ticks after the start, so the same
    // sequence must not be passed in twice. At 120 BPM with a start of 2 s (tick 3840), a note at
    // 2.5 s (tick 4800) lands on tick 960.
    for (auto* holder : notes)
        holder->message.setTimeStamp (static_cast<double> (secondsToTicks (holder->message.getTimeStamp()) - startTick));

    juce::MidiMessageSequence metaTrack;
    buildMidiTempoAndTimeSigMeta (metaTrack, startTick);

    return lyrax::MidiFileWriter::write (file, metaTrack, notes, ticksPerQuarterNote).wasOk();
}
