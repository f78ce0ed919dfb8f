#pragma once

#include "platform/arakit/TempoConverter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace arakit
{
class MusicalContext;
}

namespace zelk
{
/** Builds the meta track of the ARA song timeline's MIDI export (tempo, time signature
    and key signature events) from the host's musical-context content.

    Ticks count from the export start: an event at time t goes to
    (quarter of t - quarter of start) * ticksPerQuarterNote + shift, never below 0. Of the
    events before the start only the last, the one in force at the start, is written,
    at tick shift (unless an event lies exactly on the start); events after the end are
    left out. Every host reader is opened and released inside one call. Message thread.
*/
class ARAMetaTrackBuilder
{
public:
    struct TimeSignature
    {
        double time = 0.0; ///< seconds
        int numerator = 4;
        int denominator = 4;
    };

    struct KeySignature
    {
        double time = 0.0; ///< seconds
        int root = 0;      ///< circle-of-fifths index (0 = C, 1 = G, -1 = F)
        bool major = true; ///< the scale uses the major third
    };

    /** The key signature event's (sf, mi) of a root: sharps (positive) or flats
        (negative), and 0 for major, 1 for minor. */
    static std::pair<int, int> keyRootToSfMi (int root, bool major);

    /** tempo converts the host's times and quarters; start and end are the export range
        in seconds; shift is the start-bar offset in ticks. */
    ARAMetaTrackBuilder (arakit::MusicalContext& context,
                         const arakit::TempoConverter& tempo,
                         double start,
                         double end,
                         int ticksPerQuarterNote,
                         juce::int64 shift);

    /** The host's tempo as (time in seconds, bpm) pairs (tempoPairsFromARA); empty
        without tempo content. */
    std::vector<std::pair<double, double>> getTempoMapFromARA() const;

    /** Adds the tempo events; a single 120 BPM event at tick shift without host tempo. */
    void addTempoEvents (juce::MidiMessageSequence& track) const;

    /** Adds the time signature events; a single 4/4 at tick shift without host bars. */
    void addTimeSignatureEvents (juce::MidiMessageSequence& track) const;

    /** Adds the key signature events; none without host keys. */
    void addKeySignatureEvents (juce::MidiMessageSequence& track) const;

private:
    double tickOf (double seconds) const;
    void addAt (juce::MidiMessageSequence& track, juce::MidiMessage message, double tick) const;

    /** Adds the events (in time order) with the rule of the class note. */
    template <typename Event, typename MessageOf>
    void addInRange (juce::MidiMessageSequence& track, const std::vector<Event>& events, MessageOf messageOf) const;

    arakit::MusicalContext& context;
    const arakit::TempoConverter& tempo;
    double startSeconds;
    double endSeconds;
    int ticksPerQuarter;
    juce::int64 shiftTicks;
    double startQuarter;
};
} // namespace zelk
