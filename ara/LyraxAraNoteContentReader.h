#pragma once

#include "platform/arakit/ContentReader.h"
#include "platform/arakit/ContentRecords.h"

#include <optional>
#include <vector>

class NoteEventList;

/** The notes of one clip as the host reads them: a snapshot, made when the host asks for
    it and never changed afterwards.

    Each note of the list (in the list's order) becomes one note record: frequency from
    the note number (equal temperament, A4 = 440 Hz), the note number, the velocity as
    volume, start and duration in seconds relative to the clip's audio, no attack.
    Indexes outside the reader give the invalid note record. The host owns the reader;
    message thread only.
*/
class LyraxAraNoteContentReader : public arakit::ContentReader
{
public:
    /** @param range  when given, only notes that overlap it (touching an edge is not
                      overlapping) are taken */
    LyraxAraNoteContentReader (const NoteEventList& notes, std::optional<arakit::TimeRange> range);

    int getEventCount() const override;
    const void* getDataForEvent (int eventIndex) const override;

    /** The frequency of a MIDI note number in Hz, computed in double. */
    static float frequencyOf (int noteNumber);

private:
    std::vector<arakit::ContentNote> notes;
};
