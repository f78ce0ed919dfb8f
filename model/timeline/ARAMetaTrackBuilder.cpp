/*
 * Turns the host's tempo, bar signatures and key signatures into timed MIDI meta events. Three
 * adders each read one kind of content, bring it to seconds and hand it to a shared template that
 * selects what the export range needs and places it by tick. Signatures arrive at quarter
 * positions, so they pass through the tempo converter twice: to seconds for the range test, then
 * back to quarters for the tick. The adders share only what the constructor stored.
 */
#include "model/timeline/ARAMetaTrackBuilder.h"

#include "model/timeline/AraTempoPairs.h"
#include "model/timeline/MidiMetaEvents.h"
#include "platform/arakit/HostContentReader.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zelk
{
namespace
{
    constexpr double defaultBpm = 120.0;
    constexpr int majorThird = 4; // semitones above the root

    // Sharps (positive) or flats (negative) of the major and minor keys on each pitch class.
    constexpr std::array<int, 12> sfMajor { 0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5 };
    constexpr std::array<int, 12> sfMinor { -3, 4, -1, -6, 1, -4, 3, -2, -7, 0, -5, 2 };

    template <typename Event>
    void sortByTime (std::vector<Event>& events)
    {
        // Stability keeps events at one time in the host's order, so the later of them ends up as
        // the one in force.
        std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.time < b.time; });
    }
} // namespace

std::pair<int, int> ARAMetaTrackBuilder::keyRootToSfMi (int root, bool major)
{
    // A fifth is seven semitones, so 7 * root modulo 12 is the pitch class; adding 12 before the
    // second modulo brings negative roots into 0 .. 11. Root -1 gives -7, then 5 (F), which is one
    // flat in major. Keys that sound alike share an entry: root 7 gives 1 and is written with five
    // flats, not seven sharps.
    const auto pitchClass = static_cast<size_t> (((7 * root) % 12 + 12) % 12);
    return { major ? sfMajor[pitchClass] : sfMinor[pitchClass], major ? 0 : 1 };
}

// Both references are kept, so the context and the converter must outlive the builder. The start's
// quarter is looked up once, as the origin tickOf counts from.
ARAMetaTrackBuilder::ARAMetaTrackBuilder (arakit::MusicalContext& musicalContext,
                                          const arakit::TempoConverter& tempoConverter,
                                          double start,
                                          double end,
                                          int ticksPerQuarterNote,
                                          juce::int64 shift)
    : context (musicalContext),
      tempo (tempoConverter),
      startSeconds (start),
      endSeconds (end),
      ticksPerQuarter (ticksPerQuarterNote),
      shiftTicks (shift),
      startQuarter (tempoConverter.getQuarterForTime (start))
{
}

double ARAMetaTrackBuilder::tickOf (double seconds) const
{
    // With the start at quarter 8, 480 ticks per quarter and a shift of 960, an event at quarter
    // 10 lands at 2 * 480 + 960 = 1920.
    return std::max (0.0, (tempo.getQuarterForTime (seconds) - startQuarter) * ticksPerQuarter + static_cast<double> (shiftTicks));
}

void ARAMetaTrackBuilder::addAt (juce::MidiMessageSequence& track, juce::MidiMessage message, double tick) const
{
    // A sequence inserts an event after the events of an equal or earlier time.
    message.setTimeStamp (tick);
    track.addEvent (message);
}

template <typename Event, typename MessageOf>
void ARAMetaTrackBuilder::addInRange (juce::MidiMessageSequence& track, const std::vector<Event>& events, MessageOf messageOf) const
{
    const Event* inForceAtStart = nullptr;
    for (const auto& event : events)
    {
        if (event.time < startSeconds)
        {
            // Time order makes the last event seen before the start the one in force there; each
            // earlier one is overwritten.
            inForceAtStart = &event;
            continue;
        }

        if (event.time > endSeconds)
            continue;

        // An event exactly on the start takes over from the earlier one, which would otherwise be
        // written at the same tick.
        if (event.time == startSeconds)
            inForceAtStart = nullptr;

        if (const auto message = messageOf (event))
            addAt (track, *message, tickOf (event.time));
    }

    if (inForceAtStart != nullptr)
        if (const auto message = messageOf (*inForceAtStart))
            addAt (track, *message, std::max<double> (0.0, static_cast<double> (shiftTicks)));
}

std::vector<std::pair<double, double>> ARAMetaTrackBuilder::getTempoMapFromARA() const
{
    if (! arakit::HostContentReader<arakit::ContentTempoEntry>::isAvailable (context))
        return {};
    return tempoPairsFromARA (arakit::HostContentReader<arakit::ContentTempoEntry> (context).getAllEvents());
}

void ARAMetaTrackBuilder::addTempoEvents (juce::MidiMessageSequence& track) const
{
    struct TempoPoint
    {
        double time;
        double bpm;
    };

    std::vector<TempoPoint> points;
    for (const auto& [time, bpm] : getTempoMapFromARA())
        points.push_back ({ time, bpm });

    if (points.empty())
    {
        // The optional can be dereferenced unchecked, because 120 BPM is positive and finite.
        addAt (track, *lyrax::MidiMetaEvents::tempo (defaultBpm), static_cast<double> (shiftTicks));
        return;
    }

    // The pairs are already in time order, as addInRange needs, so no sort is made here.
    addInRange (track, points, [] (const TempoPoint& p) { return lyrax::MidiMetaEvents::tempo (p.bpm); });
}

void ARAMetaTrackBuilder::addTimeSignatureEvents (juce::MidiMessageSequence& track) const
{
    std::vector<TimeSignature> signatures;
    if (arakit::HostContentReader<arakit::ContentBarSignature>::isAvailable (context))
        for (const auto& bar : arakit::HostContentReader<arakit::ContentBarSignature> (context).getAllEvents())
            signatures.push_back ({ tempo.getTimeForQuarter (bar.position), bar.numerator, bar.denominator });

    if (signatures.empty())
    {
        addAt (track, lyrax::MidiMetaEvents::timeSignature (4, 4), static_cast<double> (shiftTicks));
        return;
    }

    sortByTime (signatures);
    addInRange (track, signatures, [] (const TimeSignature& s) {
        return std::optional<juce::MidiMessage> (lyrax::MidiMetaEvents::timeSignature (s.numerator, s.denominator));
    });
}

void ARAMetaTrackBuilder::addKeySignatureEvents (juce::MidiMessageSequence& track) const
{
    if (! arakit::HostContentReader<arakit::ContentKeySignature>::isAvailable (context))
        return;

    std::vector<KeySignature> keys;
    // A scale that holds the note four semitones above its root counts as major, and any other as
    // minor.
    for (const auto& key : arakit::HostContentReader<arakit::ContentKeySignature> (context).getAllEvents())
        keys.push_back ({ tempo.getTimeForQuarter (key.position), key.root, key.intervals[majorThird] != 0 });

    sortByTime (keys);
    addInRange (track, keys, [] (const KeySignature& k) {
        const auto [sf, mi] = keyRootToSfMi (k.root, k.major);
        return std::optional<juce::MidiMessage> (juce::MidiMessage::keySignatureMetaEvent (sf, mi == 1));
    });
}
} // namespace zelk
