#pragma once

#include "model/core/NoteEventList.h"

#include <atomic>
#include <cstdint>
#include <memory>

/** The play cursor of one note list for the sampler.

    The cursor says which note starts next (`nextStartIndex` into `events`) and which
    ends next (`nextEndIndex` into `endSorted`) at `samplePosition`. The multi-track
    player owns one per played clip, replaces `noteList` while it is not rendering,
    and reads the three atomics while rendering without the list's lock.
*/
class NoteEventTrackPlayer
{
public:
    /** Moves the cursor to a play time in seconds on the renderer's timeline.

        Called from the message thread when a clip's notes change and from the audio
        thread when playback jumps. Never waits for the list: when the list is locked
        only `samplePosition` moves and the indexes keep their old values.
    */
    void SetCurrentTimeInSecs (double seconds);

    std::atomic<uint8_t> playerLock { 0 };
    std::shared_ptr<NoteEventList> noteList;
    double sampleRate = 44100.0;
    double clipOffsetSecs = 0.0; ///< renderer time at which time 0 of the notes lies
    std::atomic<int32_t> nextStartIndex { 0 };
    std::atomic<int32_t> nextEndIndex { 0 };
    std::atomic<int32_t> samplePosition { 0 };

    static_assert (std::atomic<int32_t>::is_always_lock_free, "the audio thread reads the cursor");
    static_assert (std::atomic<uint8_t>::is_always_lock_free, "the audio thread takes the player lock");
};
