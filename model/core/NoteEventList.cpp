/*
 * Keeps a set of owned notes in two orders at once, by start in the owning vector and by end in a
 * vector of plain pointers to the same notes. Single edits find their places by binary search,
 * while the sort and refresh methods restore the orders after notes were changed or moved in bulk.
 * Each edit that takes the spin lock itself also moves a change stamp forward, so that readers can
 * tell that indexes they remembered are out of date. The lock is not recursive: a caller that
 * already holds it must use the NoLock variants, or it waits for itself forever.
 */
#include "model/core/NoteEventList.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <mutex>

namespace
{
// A comparison of one key: -1 when a goes first, 1 when b goes first, 0 when the key
// does not decide (equal, or unordered because of a NaN).
template <typename T>
int compareAscending (T a, T b) noexcept
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

bool addressBefore (const NoteEvent* a, const NoteEvent* b) noexcept
{
    // std::less orders unrelated pointers consistently, which the built-in < does not promise. The
    // address as last key keeps two notes with equal times and pitch apart, so a search can land
    // on one exact note.
    return std::less<const NoteEvent*>() (a, b);
}

bool startOrderBefore (const NoteEvent* a, const NoteEvent* b) noexcept
{
    if (const auto byStart = compareAscending (a->startSecs, b->startSecs))
        return byStart < 0;
    if (const auto byNote = compareAscending (a->note, b->note))
        return byNote < 0;
    if (const auto byEnd = compareAscending (b->endSecs, a->endSecs)) // longer note first
        return byEnd < 0;
    return addressBefore (a, b);
}
} // namespace

bool NoteEventList::_compareSorted (const std::unique_ptr<NoteEvent>& a, const std::unique_ptr<NoteEvent>& b)
{
    return startOrderBefore (a.get(), b.get());
}

bool NoteEventList::compareEndSort (const NoteEvent* a, const NoteEvent* b)
{
    if (const auto byEnd = compareAscending (a->endSecs, b->endSecs))
        return byEnd < 0;
    if (const auto byNote = compareAscending (a->note, b->note))
        return byNote < 0;
    return addressBefore (a, b);
}

//==============================================================================
void NoteEventList::lock() noexcept
{
    // The exchange returns the old value, so 0 means this thread has just taken the lock. Acquire
    // pairs with the release in unlock() and makes the previous holder's edits visible.
    while (spinLock.exchange (1, std::memory_order_acquire) != 0)
    {
        // Spin on a plain load so that waiting does not keep the cache line bouncing.
        while (spinLock.load (std::memory_order_relaxed) != 0)
        {
        }
    }
}

bool NoteEventList::try_lock() noexcept
{
    return spinLock.exchange (1, std::memory_order_acquire) == 0;
}

void NoteEventList::unlock() noexcept
{
    spinLock.store (0, std::memory_order_release);
}

void NoteEventList::stampChange() noexcept
{
    // Every change moves the stamp forward, also two within one millisecond, so that
    // whoever compares stamps sees each of them; the players compare newer-than.
    const auto now = juce::Time::getMillisecondCounter();
    const auto previous = lastChangeMs.load (std::memory_order_relaxed);
    // The signed difference also works when the counter wraps: from 0xFFFFFFFE to 5 it is 7, so
    // ahead. For a second change at 1000 it is 0, and the stamp becomes 1001. The separate load
    // and store rely on the caller having the list to itself.
    const auto ahead = static_cast<int32_t> (now - previous) > 0;
    lastChangeMs.store (ahead ? now : previous + 1, std::memory_order_relaxed);
}

void NoteEventList::recomputeLongestDuration() noexcept
{
    // Starting at 0 makes an empty list give 0. Unlike the single edits, this full pass can also
    // lower the value.
    float longest = 0.0f;
    for (const auto& note : events)
    {
        const float duration = note->endSecs - note->startSecs;
        if (duration > longest)
            longest = duration;
    }
    longestDurationSecs = longest;
}

//==============================================================================
int NoteEventList::Insert (std::unique_ptr<NoteEvent> note)
{
    std::lock_guard<NoteEventList> guard (*this);
    stampChange();

    const float duration = note->endSecs - note->startSecs;
    if (duration > longestDurationSecs)
        longestDurationSecs = duration;

    // Taken before the move below empties `note`. Both searches need the two orders to be sorted
    // already, and the note must not be null.
    auto* raw = note.get();
    const auto endPosition = std::lower_bound (endSorted.begin(), endSorted.end(), raw, compareEndSort);
    const auto startPosition = std::lower_bound (events.begin(), events.end(), note, _compareSorted);
    const auto index = static_cast<int> (startPosition - events.begin());

    endSorted.insert (endPosition, raw);
    events.insert (events.begin() + index, std::move (note));
    return index;
}

void NoteEventList::Sort()
{
    std::lock_guard<NoteEventList> guard (*this);
    SortNoLock();
}

void NoteEventList::SortNoLock()
{
    // This catches only a different count. After an exchange of equally many notes the caller must
    // refresh first, or the sort below would follow pointers to notes that have left the list.
    if (events.size() != endSorted.size())
        refreshEndSecsNoLock();

    std::sort (events.begin(), events.end(), _compareSorted);
    std::sort (endSorted.begin(), endSorted.end(), compareEndSort);
    recomputeLongestDuration();
    stampChange();
}

void NoteEventList::refreshEndSecs()
{
    std::lock_guard<NoteEventList> guard (*this);
    refreshEndSecsNoLock();
}

void NoteEventList::refreshEndSecsNoLock()
{
    // clear() keeps the capacity, so memory is requested only when the list has outgrown it.
    // `events` itself is not sorted here.
    endSorted.clear();
    if (endSorted.capacity() < events.size())
        endSorted.reserve (events.size());

    for (const auto& note : events)
        endSorted.push_back (note.get());

    std::sort (endSorted.begin(), endSorted.end(), compareEndSort);
    recomputeLongestDuration();
    stampChange();
}

NoteEventList::Events::iterator NoteEventList::erase (Events::iterator position)
{
    return events.erase (position);
}

void NoteEventList::reserve (size_t count)
{
    events.reserve (count);
}

//==============================================================================
std::unique_ptr<NoteEvent> NoteEventList::removeNoLock (Events::iterator position)
{
    auto* raw = position->get();

    // The end order is searched the fast way first; a list whose notes were changed in
    // place without a re-sort falls back to a plain scan.
    auto endPosition = std::lower_bound (endSorted.begin(), endSorted.end(), raw, compareEndSort);
    // The search uses the note's present keys, so it can miss when those changed after the last
    // sort; the scan compares addresses only.
    if (endPosition == endSorted.end() || *endPosition != raw)
        endPosition = std::find (endSorted.begin(), endSorted.end(), raw);
    if (endPosition != endSorted.end())
        endSorted.erase (endPosition);

    // Ownership leaves the slot first, because erasing a slot that still owned the note would
    // destroy it. The longest duration is not lowered here, so until the next sort or refresh it
    // may exceed that of the notes left.
    auto owned = std::move (*position);
    events.erase (position);
    return owned;
}

std::unique_ptr<NoteEvent> NoteEventList::RemoveAndReturn (const NoteEvent* note)
{
    if (note == nullptr)
        return {};

    std::lock_guard<NoteEventList> guard (*this);

    // Reads the fields of `note`, so it must point to a living note even when that note is not in
    // this list.
    auto position = std::partition_point (events.begin(), events.end(),
                                          [note] (const std::unique_ptr<NoteEvent>& candidate) { return startOrderBefore (candidate.get(), note); });

    if (position == events.end() || position->get() != note)
        position = std::find_if (events.begin(), events.end(),
                                 [note] (const std::unique_ptr<NoteEvent>& candidate) { return candidate.get() == note; });

    if (position == events.end())
        return {};

    // Stamped only once the note is found, so a failed removal does not look like a change.
    stampChange();
    return removeNoLock (position);
}

namespace
{
/** Moves the element at `from`, whose key changed, to its place in a range sorted by
    `before` (a total order); returns where it went. */
template <typename Iterator, typename Before>
Iterator moveToPlace (Iterator first, Iterator from, Iterator last, Before before)
{
    // Only the element at `from` may be out of place. Moving 4 in 2 5 7 4: the search before it
    // stops at 5, and the rotation gives 2 4 5 7.
    if (from != first && before (*from, *(from - 1)))
    {
        const auto to = std::upper_bound (first, from, *from, before);
        std::rotate (to, from, from + 1);
        return to;
    }
    if (from + 1 != last && before (*(from + 1), *from))
    {
        // Moving 6 in 6 2 5 7: the search after it stops at 7 and the rotation gives 2 5 6 7. The
        // element ends one before `to`, since those it passed moved down by one.
        const auto to = std::lower_bound (from + 1, last, *from, before);
        std::rotate (from, from + 1, to);
        return to - 1;
    }
    return from;
}
} // namespace

int NoteEventList::Reposition (int index, float startSecs, float endSecs, int noteNumber)
{
    std::lock_guard<NoteEventList> guard (*this);
    jassert (index >= 0 && static_cast<size_t> (index) < events.size()); // callers pass indexes inside the list
    // Repeats the assertion's test because jassert does not stop a release build.
    if (index < 0 || static_cast<size_t> (index) >= events.size())
        return -1;

    stampChange();
    auto* raw = events[static_cast<size_t> (index)].get();

    // Its place in the end order, looked up while it still has its old times.
    auto endPosition = std::lower_bound (endSorted.begin(), endSorted.end(), raw, compareEndSort);
    if (endPosition == endSorted.end() || *endPosition != raw)
        endPosition = std::find (endSorted.begin(), endSorted.end(), raw);

    raw->startSecs = startSecs;
    raw->endSecs = endSecs;
    raw->note = noteNumber;
    // This only grows: shortening the longest note leaves an upper bound until the next sort or
    // refresh.
    longestDurationSecs = std::max (longestDurationSecs, endSecs - startSecs);

    // Each order is repaired separately, since new times can move the note by different distances
    // in the two. A note missing from the end order is not added to it.
    if (endPosition != endSorted.end())
        moveToPlace (endSorted.begin(), endPosition, endSorted.end(), compareEndSort);
    const auto placed = moveToPlace (events.begin(), events.begin() + index, events.end(), _compareSorted);
    return static_cast<int> (placed - events.begin());
}

std::unique_ptr<NoteEvent> NoteEventList::RemoveAndReturn (int index)
{
    std::lock_guard<NoteEventList> guard (*this);
    jassert (index >= 0 && static_cast<size_t> (index) < events.size()); // callers pass indexes inside the list
    if (index < 0 || static_cast<size_t> (index) >= events.size())
        return {};

    stampChange();
    // The index is turned into an iterator only under the lock, as another edit could invalidate
    // it.
    return removeNoLock (events.begin() + index);
}
