#pragma once

#include "model/core/NoteEventList.h"

#include <atomic>
#include <cstdint>
#include <memory>

/** The play cursor of one note list for the sampler.

    The cursor says which note starts next (`nextStartIndex` into `events`) and which
    ends next (`nextEndIndex` into `endSorted`) at `samplePosition`. The multi-track
    player owns one per played clip (as part of its MidiTrack): the message thread
    replaces `noteList`, `clipOffsetSecs` and the indexes together under `playerLock`;
    the audio thread only tries that lock and otherwise just advances `samplePosition`.
*/
class NoteEventTrackPlayer
{
public:
    enum PlayState : int32_t
    {
        notStarted = 0,
        started = 1,
        stopped = 2
    };

    /** Moves the cursor to a play time in seconds on the renderer's timeline. Message
        thread.

        Tries the list's lock once and then waits for `playerLock` to store the position
        and both indexes. Without a list, or when the list is locked, only the position
        moves and `resynchronise` is set, so the next block searches the indexes.
        Before the cursor knows its sample rate the position is 0.
    */
    void SetCurrentTimeInSecs (double seconds);

    /** Gives the cursor another note list (shared, not copied) and time offset: under
        `playerLock` (waiting for it) the indexes go back to 0, the remembered list
        version to 0 and `resynchronise` is set. The position does not move; callers
        follow with SetCurrentTimeInSecs. Message thread; the old list is released after
        the lock. */
    void ReplaceNotes (std::shared_ptr<NoteEventList> list, double offsetSecs);

    /** The audio thread's move after a jump: tries `playerLock` once and, when it gets
        it, stores the position and sets `resynchronise`, leaving the index search to the
        next block. Returns false, changing nothing, when the lock is busy. */
    bool TryMoveTo (double seconds) noexcept;

    /** The play time in seconds of the cursor's position: position ÷ sample rate,
        0 while the sample rate is not known. */
    double GetCurrentTimeInSecs() const noexcept;

    std::atomic<uint8_t> playerLock { 0 };
    std::shared_ptr<NoteEventList> noteList;
    std::atomic<int32_t> playState { notStarted };
    double cursorSampleRate = 0.0;            ///< samples per second of samplePosition; 0 until prepared
    double clipOffsetSecs = 0.0;              ///< renderer time at which time 0 of the notes lies
    std::atomic<uint8_t> resynchronise { 1 }; ///< search the indexes again at the next block
    int32_t transposition = 0;                ///< semitones added to every note number
    std::atomic<int32_t> nextStartIndex { 0 };
    std::atomic<int32_t> nextEndIndex { 0 };
    std::atomic<int32_t> samplePosition { 0 };
    int32_t lastTransposition = 0; ///< the transposition the sampler last played with (audio thread)
    uint32_t listVersionSeen = 0;  ///< the list's lastChangeMs when the indexes were last searched

    static_assert (std::atomic<int32_t>::is_always_lock_free, "the audio thread reads the cursor");
    static_assert (std::atomic<uint8_t>::is_always_lock_free, "the audio thread takes the player lock");

private:
    void lockCursor() noexcept;
    void unlockCursor() noexcept;
};
