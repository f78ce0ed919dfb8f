#pragma once

#include "model/core/NoteEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The owning, always-sorted list of notes that analysis results, the note editor and
    the sampler share through std::shared_ptr.

    `events` holds the notes in start order (start ascending, note ascending, end
    descending, address ascending); `endSorted` points at the same notes in end order
    (end ascending, note ascending, address ascending).

    Thread rules: the message thread edits under the spin lock and waits for it; a
    producer on an analysis thread fills a list nobody else holds yet; the audio thread
    only ever tries the lock once (NoteEventTrackPlayer). The list is BasicLockable, so
    std::lock_guard<NoteEventList> works for callers that use the NoLock variants.
*/
class NoteEventList
{
public:
    using Events = std::vector<std::unique_ptr<NoteEvent>>;

    NoteEventList() = default;
    NoteEventList (const NoteEventList&) = delete;
    NoteEventList& operator= (const NoteEventList&) = delete;

    //==============================================================================
    /** Locks, moves the note to its place in both orders and returns its index in `events`. */
    int Insert (std::unique_ptr<NoteEvent> note);

    /** Locks and sorts both orders, rebuilding the end order when its length is stale. */
    void Sort();
    void SortNoLock();

    /** Locks and rebuilds the end order and the longest duration from `events`. */
    void refreshEndSecs();
    void refreshEndSecsNoLock();

    /** Removes and destroys the note at the position; no lock, leaves `endSorted` stale.
        Callers hold the lock and sort or refresh afterwards. */
    Events::iterator erase (Events::iterator position);

    /** Gives `events` room for `count` notes; no lock. */
    void reserve (size_t count);

    /** Locks, takes the given note out of both orders and hands it back; returns an
        empty pointer and changes nothing when the note is not in the list. */
    std::unique_ptr<NoteEvent> RemoveAndReturn (const NoteEvent* note);

    /** Locks, takes the note at `index` of `events` out of both orders and hands it back.
        `index` must lie inside the list. */
    std::unique_ptr<NoteEvent> RemoveAndReturn (int index);

    /** Locks, gives the note at `index` of `events` a new start, end and note number and
        moves it to its place in both orders, as RemoveAndReturn and Insert would; only the
        notes between its old and its new place move. Returns its new index, or -1 for an
        index outside the list. */
    int Reposition (int index, float startSecs, float endSecs, int note);

    //==============================================================================
    /** Whether a comes before b in start order. */
    static bool _compareSorted (const std::unique_ptr<NoteEvent>& a, const std::unique_ptr<NoteEvent>& b);

    /** Whether a comes before b in end order. */
    static bool compareEndSort (const NoteEvent* a, const NoteEvent* b);

    //==============================================================================
    // The spin lock, as a BasicLockable.
    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

    size_t size() const noexcept { return events.size(); }
    bool empty() const noexcept { return events.empty(); }

    //==============================================================================
    Events events;
    std::vector<NoteEvent*> endSorted;
    std::atomic<uint8_t> spinLock { 0 };
    /** The time of the last change in milliseconds (Time::getMillisecondCounter), moved
        to the next value when the clock has not moved since the change before. */
    std::atomic<uint32_t> lastChangeMs { 0 };
    float longestDurationSecs = 0.0f;

private:
    void stampChange() noexcept;
    void recomputeLongestDuration() noexcept;
    std::unique_ptr<NoteEvent> removeNoLock (Events::iterator position);
};
