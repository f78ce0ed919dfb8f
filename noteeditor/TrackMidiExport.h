#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

class AppSettings;
class PitchModel;
class PlayHeadState;
class SongDataModel;

namespace DrumMidi
{
class MappingStore;
struct Mapping;
} // namespace DrumMidi

/** Writes the notes of one track as a Standard MIDI File: a meta track from the song
    timeline and a note track with the track's name, drum hits on channel 10 re-numbered
    through the selected drum mapping, other notes on channel 1.

    The export spans the host's loop while the host loops, otherwise the clips of the
    track. Everything is built before the target is touched: when there is nothing to
    export, or the writer fails, an existing file keeps its bytes (the song timeline's
    writer replaces the target only once the whole file is written).

    Holds references to the models it reads; make it for one export. Message thread only.
*/
class TrackMidiExport
{
public:
    /** What an export reads. */
    struct Sources
    {
        juce::String trackName; ///< the edited track, as the model names it
        bool araMode = false;   ///< the track's name becomes the MIDI track name only in ARA mode
        PlayHeadState& playHead;
        PitchModel& pitchModel;
        SongDataModel& song;
        AppSettings& settings; ///< holds the selected drum mapping
        DrumMidi::MappingStore& store;
    };

    /** The note track in song seconds, before the writer turns seconds into ticks. */
    struct NoteTrack
    {
        juce::MidiMessageSequence sequence;
        int unsupportedNotes = 0; ///< drum hits kept at a note no drum class has
    };

    /** The track name of every export without ARA. */
    static constexpr const char* nonAraTrackName = "Lyrax midi";

    explicit TrackMidiExport (Sources sources);

    /** The span to export in song seconds: the loop while the host loops, otherwise from
        the earliest start to the latest end of the track's clips that have results.
        Nothing when that span is empty. */
    std::optional<juce::Range<double>> findRange() const;

    /** The note track of `range` with drum hits mapped through `mapping`: a track-name
        event at the range start (none for an empty name), then each note overlapping the
        range, clipped to it, as a note-on (velocity 1 at least) and a note-off; sorted by
        time with equal times in the order added, overlapping notes of one key cut at the
        next note-on. Notes with times that are not numbers are left out. */
    NoteTrack buildNoteTrack (juce::Range<double> range, const DrumMidi::Mapping& mapping) const;

    /** Exports to `file`. Fails, leaving any file there as it was, when the file has no
        name, when there is nothing to export (logged) or when the writer fails (logged by
        it); the failure's message names the file and the reason, for the user. */
    juce::Result write (const juce::File& file) const;

private:
    juce::String midiTrackName() const;

    Sources sources;
};
