/*
 * Copies the wanted notes into host records in the constructor and answers count and index queries
 * from that copy, so later edits of the list do not reach a reader already handed out.
 */
#include "ara/LyraxAraNoteContentReader.h"

#include "model/core/NoteEventList.h"

#include <cmath>

LyraxAraNoteContentReader::LyraxAraNoteContentReader (const NoteEventList& list, std::optional<arakit::TimeRange> range)
{
    notes.reserve (list.size());

    for (const auto& event : list.events)
    {
        // Both comparisons are strict: for a range from 2.0 s lasting 1.0 s, a note ending at 2.0
        // or starting at 3.0 is skipped, while one from 1.5 to 2.1 is kept whole, not trimmed.
        if (range.has_value()
            && ! (range->start < static_cast<double> (event->endSecs)
                  && range->start + range->duration > static_cast<double> (event->startSecs)))
            continue;

        const double duration = event->endSecs - event->startSecs;
        notes.push_back ({ frequencyOf (event->note), event->note, event->velocity, static_cast<double> (event->startSecs),
                           0.0, duration, duration });
    }
}

int LyraxAraNoteContentReader::getEventCount() const
{
    return static_cast<int> (notes.size());
}

const void* LyraxAraNoteContentReader::getDataForEvent (int eventIndex) const
{
    if (eventIndex < 0 || eventIndex >= getEventCount())
        return &arakit::invalidContentNote;
    return &notes[static_cast<size_t> (eventIndex)];
}

float LyraxAraNoteContentReader::frequencyOf (int noteNumber)
{
    // Twelve semitones double the frequency: 69 gives 440 Hz, 81 gives 880 Hz and 57 gives 220 Hz.
    return static_cast<float> (440.0 * std::pow (2.0, (noteNumber - 69) / 12.0));
}
