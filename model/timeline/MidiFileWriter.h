#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Writes the song timelines' Standard MIDI Files: format 1, a meta track and a notes
    track, timestamps in ticks.

    The file is written to a temporary file beside the target, which replaces the target
    only once every byte was written: a failed export never destroys an existing file and
    never leaves a partial one. Any thread; the sequences are only read.
*/
namespace lyrax::MidiFileWriter
{
/** Writes the file; on failure logs one sentence and returns the reason. Ticks per
    quarter note must lie within 1 .. 32767 (the 15 bits of the header's division).
    Timestamps are ticks; those before 0 are written at 0. A track whose ticks the file
    cannot hold (beyond the range of an int, more than 2^28 - 1 after the previous event,
    or not a number) is refused and nothing is written. */
juce::Result write (const juce::File& target, const juce::MidiMessageSequence& metaTrack,
                    const juce::MidiMessageSequence& notesTrack, int ticksPerQuarterNote);
} // namespace lyrax::MidiFileWriter
