#pragma once

#include "model/core/AAudioToPitch.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Writes and reads one clip's analysis results as a block of bytes: the named
    activation matrices, the visible and hidden note lists and the result parameters.

    The document archive holds one block per analysed clip and the plug-in's saved state
    without ARA one per captured clip. A block carries neither its length nor its version:
    the reader is told which version of its container wrote it, which decides how the
    matrices are encoded and whether the block ends with the drum flag and the clip
    length.

    Layout (little-endian; a string is UTF-8 and a zero byte):
      int32 matrix count, then per matrix in ascending byte order of the names: name,
        int32 rows, int32 columns, rows x columns values row after row (float32, or one
        unsigned byte per value: round-half-to-even of the value clamped to 0..1 times 255);
      two note lists (visible, hidden): int64 count, then 17 bytes per note: float32
        start, float32 end, int8 note number, float32 velocity, float32 amplitude;
      float32 sensitivity, float64 clip start, clip end, clip audio start, clip audio end,
      float32 spare value, int32 spare index, int32 clip colour (ARGB);
      from version 6: bool drum flag, float64 clip length.
    Only "onset" and "velocity" (drum results) or "note" (other results) are written;
    "onset" and "velocity" as floats, "note" as bytes. Readers of versions below 5 take
    every matrix as floats, of versions 5 and 6 every matrix as bytes, from version 7 on
    "onset" and "velocity" as floats and the rest as bytes.

    Reading trusts nothing: every count and size is checked against the bytes the stream
    has left before anything is reserved, so the stream must know its length. A rejected
    block logs one line and gives no results. Short reads in the note lists and the fields
    after them are not detected here: the caller's stream must notice them.

    Stateless; any thread, one stream per call.
*/
class PersistIO
{
public:
    /** Writes the block. The flag has no effect. False for missing results or at the
        first write the stream refuses (writing stops there). */
    static bool writeAudioToPitchData (juce::OutputStream& output, const AAudioToPitch::OutputResults* results, bool unused);

    /** Writes a note list; a missing list is written as an empty one. False at the first
        refused write. */
    static bool writeNoteEvents (const NoteEventList* notes, juce::OutputStream& output);

    /** Reads a block written by a container of `version`. Empty, with "ERROR Reading ARA
        saved data!" or, for a byte row cut short, "ERROR Reading ARA saved pitch data!"
        in the log, when the block is damaged. */
    static std::shared_ptr<AAudioToPitch::OutputResults> readAudioToPitchResults (juce::InputStream& input, int version);

    /** Appends the stored notes to `notes`, unsorted, in stored order, without taking the
        list's lock (the list must not be shared yet). The low 32 bits of the stored count
        are the count. False, with nothing read past the count and nothing appended, when
        that count is negative or larger than the stream's remaining bytes can hold. */
    static bool readNoteEvents (juce::InputStream& input, NoteEventList* notes);

    /** The fewest bytes a block written by a container of `version` can take (no matrix,
        no notes): 68, or 77 from version 6 on. */
    static int smallestBlockSize (int version) noexcept;

    /** Bytes of one stored note. */
    static constexpr int noteSize = 17;

    /** A matrix with this many rows or more is rejected. */
    static constexpr int rowLimit = 1001;
};
