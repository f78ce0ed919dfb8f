/*
 * Moves a play cursor over a shared note list, either by searching the next start and end index at
 * once or by storing the position and leaving a flag that asks for the search later. The position
 * and indexes belong together, so they are written under the player lock, except when the list
 * cannot be read. Where both locks are held, the list's is taken first; waiting for them in the
 * opposite order elsewhere could deadlock.
 */
#include "model/core/NoteEventTrackPlayer.h"

#include "model/core/SamplePosition.h"

#include <algorithm>

void NoteEventTrackPlayer::lockCursor() noexcept
{
    while (playerLock.exchange (1, std::memory_order_acquire) != 0)
    {
        while (playerLock.load (std::memory_order_relaxed) != 0)
        {
        }
    }
}

void NoteEventTrackPlayer::unlockCursor() noexcept
{
    playerLock.store (0, std::memory_order_release);
}

void NoteEventTrackPlayer::SetCurrentTimeInSecs (double seconds)
{
    const auto list = noteList; // the message thread is the only writer of noteList
    const auto position = lyrax::secondsToSamples (seconds, cursorSampleRate);

    if (list == nullptr || ! list->try_lock())
    {
        samplePosition.store (position, std::memory_order_relaxed);
        // Release after the position store: a thread that reads the flag with acquire also sees
        // the new position.
        resynchronise.store (1, std::memory_order_release);
        return;
    }

    const auto relative = static_cast<float> (seconds - clipOffsetSecs);

    // The strict comparison keeps a note that starts exactly now as the next one. With an offset
    // of 5 and a time of 7, relative is 2, and starts of 1, 2 and 3 give index 1.
    const auto firstStart = std::partition_point (list->events.begin(), list->events.end(),
                                                  [relative] (const std::unique_ptr<NoteEvent>& note) { return relative > note->startSecs; });
    const auto firstEnd = std::partition_point (list->endSorted.begin(), list->endSorted.end(),
                                                [relative] (const NoteEvent* note) { return relative > note->endSecs; });

    lockCursor();
    samplePosition.store (position, std::memory_order_relaxed);
    nextStartIndex.store (static_cast<int32_t> (firstStart - list->events.begin()), std::memory_order_relaxed);
    nextEndIndex.store (static_cast<int32_t> (firstEnd - list->endSorted.begin()), std::memory_order_relaxed);
    unlockCursor();

    // Held until the indexes are stored, so that no edit can shift the notes between search and
    // store.
    list->unlock();
}

void NoteEventTrackPlayer::ReplaceNotes (std::shared_ptr<NoteEventList> list, double offsetSecs)
{
    lockCursor();
    clipOffsetSecs = offsetSecs;
    resynchronise.store (1, std::memory_order_relaxed);
    // The old indexes could lie past the end of the new list; 0 fits a list of any length.
    nextStartIndex.store (0, std::memory_order_relaxed);
    nextEndIndex.store (0, std::memory_order_relaxed);
    noteList.swap (list);
    listVersionSeen = 0;
    unlockCursor();
} // the old list goes here, outside the lock

bool NoteEventTrackPlayer::TryMoveTo (double seconds) noexcept
{
    if (playerLock.exchange (1, std::memory_order_acquire) != 0)
        return false;

    // Relaxed stores are enough, because the release in unlockCursor() publishes them to the next
    // holder.
    samplePosition.store (lyrax::secondsToSamples (seconds, cursorSampleRate), std::memory_order_relaxed);
    resynchronise.store (1, std::memory_order_relaxed);
    unlockCursor();
    return true;
}

double NoteEventTrackPlayer::GetCurrentTimeInSecs() const noexcept
{
    // Avoids dividing by zero before the rate is set.
    if (cursorSampleRate <= 0.0)
        return 0.0;
    return samplePosition.load (std::memory_order_relaxed) / cursorSampleRate;
}
