#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace lyrax::test
{
/** One event of a track as mido reads it. Fields the event does not have stay -1 or empty. */
struct MidoEvent
{
    juce::String type; ///< mido's message type: "note_on", "track_name", "set_tempo"...
    juce::int64 tick = 0;
    int channel = -1; ///< counted from 0: channel 10 is 9
    int note = -1;
    int velocity = -1;
    juce::String name; ///< track names, decoded as UTF-8
};

struct MidoFile
{
    int type = -1;
    int ticksPerBeat = 0;
    std::vector<std::vector<MidoEvent>> tracks;
};

/** Reads a MIDI file with Debian's python3-mido through tests/support/midi-to-json.py.
    Nothing (and a test failure with mido's message) when mido cannot read it. */
std::optional<MidoFile> readWithMido (const juce::File& file);

/** The note events (on and off) of a track, in file order. */
std::vector<MidoEvent> notesOf (const std::vector<MidoEvent>& track);
} // namespace lyrax::test
