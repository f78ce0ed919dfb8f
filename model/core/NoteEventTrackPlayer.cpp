#include "model/core/NoteEventTrackPlayer.h"

#include <algorithm>

void NoteEventTrackPlayer::SetCurrentTimeInSecs (double seconds)
{
    const auto list = noteList; // keeps the list alive for the whole move
    if (list == nullptr)
        return;

    const auto position = static_cast<int32_t> (seconds * sampleRate);

    if (! list->try_lock())
    {
        samplePosition.store (position, std::memory_order_relaxed);
        return;
    }

    const auto relative = static_cast<float> (seconds - clipOffsetSecs);

    const auto firstStart = std::partition_point (list->events.begin(), list->events.end(),
                                                  [relative] (const std::unique_ptr<NoteEvent>& note) { return relative > note->startSecs; });
    const auto firstEnd = std::partition_point (list->endSorted.begin(), list->endSorted.end(),
                                                [relative] (const NoteEvent* note) { return relative > note->endSecs; });

    while (playerLock.exchange (1, std::memory_order_acquire) != 0)
    {
    }

    samplePosition.store (position, std::memory_order_relaxed);
    nextStartIndex.store (static_cast<int32_t> (firstStart - list->events.begin()), std::memory_order_relaxed);
    nextEndIndex.store (static_cast<int32_t> (firstEnd - list->endSorted.begin()), std::memory_order_relaxed);

    playerLock.store (0, std::memory_order_release);
    list->unlock();
}
