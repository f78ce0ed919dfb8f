/*
 * Re-splits the notes of an analysis result for its current window and threshold: notes outside
 * the window leave the visible list, then hidden notes that pass both tests come back, and last
 * the visible list's two orders are rebuilt under its lock.
 */
#include "model/core/AAudioToPitch.h"

#include <mutex>

void AAudioToPitch::FilterEventsInSubSection (OutputResults* results)
{
    if (results == nullptr || results->notes == nullptr)
        return;

    if (results->hiddenNotes == nullptr)
        results->hiddenNotes = std::make_shared<NoteEventList>();

    auto& visible = *results->notes;
    auto& hidden = *results->hiddenNotes;
    std::lock_guard<NoteEventList> guard (visible);

    // Converts note times (seconds of the analysed audio) into timeline times.
    const auto shift = static_cast<float> (results->timelineStartSecs - results->audioStartSecs);
    const auto windowStart = results->timelineStartSecs;
    const auto windowEnd = results->timelineEndSecs;

    // With a timeline start of 10 and an audio start of 2 the shift is 8: a note from 1 to 2 ends
    // exactly at 10 and is outside, one from 1.5 to 2.5 is inside.
    const auto insideWindow = [shift, windowStart, windowEnd] (const NoteEvent& note) {
        return static_cast<double> (note.endSecs + shift) > windowStart
               && static_cast<double> (note.startSecs + shift) < windowEnd;
    };

    for (auto it = visible.events.begin(); it != visible.events.end();)
    {
        if (insideWindow (**it))
        {
            ++it;
            continue;
        }
        hidden.events.push_back (std::move (*it));
        it = visible.erase (it);
    }

    for (auto it = hidden.events.begin(); it != hidden.events.end();)
    {
        // Only this direction tests the amplitude. Notes hidden by the loop above fail the window
        // test again, so they stay here.
        if ((*it)->amplitude >= results->noteThreshold && insideWindow (**it))
        {
            visible.events.push_back (std::move (*it));
            it = hidden.erase (it);
            continue;
        }
        ++it;
    }

    // Notes can leave and enter in equal numbers, so the end order is always rebuilt.
    visible.refreshEndSecsNoLock();
    visible.SortNoLock();
}
