/*
 * Checks how a player's cursor follows a requested timeline time: a sample position, the next note
 * to start in start order and the next to end in end order. SetCurrentTimeInSecs moves the
 * position and, if it can lock the note list, searches both indices; otherwise it raises
 * resynchronise so that the search happens later. TryMoveTo moves the position only if the cursor
 * lock is free and leaves the search to that same flag. The tests set the sample rate first, since
 * positions stay 0 without it.
 */
#include "model/core/NoteEventTrackPlayer.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace
{
std::shared_ptr<NoteEventList> makeList (std::initializer_list<std::pair<float, float>> spans)
{
    auto list = std::make_shared<NoteEventList>();
    for (const auto& [start, end] : spans)
    {
        auto note = std::make_unique<NoteEvent>();
        note->startSecs = start;
        note->endSecs = end;
        note->note = 36;
        // Insert keeps both orders current, so the spans may be given in any order.
        list->Insert (std::move (note));
    }
    return list;
}

// One requested time and the indices expected after it. Each index equals the number of starts or
// ends that already lie before that time.
struct CursorCase
{
    double seconds;
    int expectedStart;
    int expectedEnd;
};
} // namespace

TEST (NoteEventTrackPlayer, MovesTheCursorToTheNextStartAndEnd)
{
    NoteEventTrackPlayer player;
    player.noteList = makeList ({ { 1.0f, 1.5f }, { 2.0f, 4.0f }, { 3.0f, 3.25f } });
    player.cursorSampleRate = 48000.0;
    // Note times are relative to the clip, so 12.5 on the timeline is 2.5 in the list: the starts
    // 1.0 and 2.0 have passed, and of the ends only 1.5.
    player.clipOffsetSecs = 10.0;

    const CursorCase cases[] = {
        { 0.0, 0, 0 },  // before every note
        { 11.0, 0, 0 }, // exactly on the first start
        { 11.2, 1, 0 },
        { 12.5, 2, 1 },
        { 13.3, 3, 2 }, // the note ending at 13.25 has ended, the long one not yet
        { 20.0, 3, 3 }, // after every note
    };
    for (const auto& c : cases)
    {
        // The same player runs through all cases, so each one also tests moving on from the
        // previous indices.
        player.SetCurrentTimeInSecs (c.seconds);
        EXPECT_EQ (player.nextStartIndex.load(), c.expectedStart) << "at " << c.seconds;
        EXPECT_EQ (player.nextEndIndex.load(), c.expectedEnd) << "at " << c.seconds;
        // The sample position counts from the timeline's zero and ignores the clip offset: 11.0 s
        // gives 528000.
        EXPECT_EQ (player.samplePosition.load(), static_cast<int> (c.seconds * 48000.0));
    }
}

TEST (NoteEventTrackPlayer, LockedListMovesOnlyTheSamplePosition)
{
    NoteEventTrackPlayer player;
    player.noteList = makeList ({ { 1.0f, 2.0f }, { 3.0f, 4.0f } });
    player.cursorSampleRate = 1000.0;
    player.SetCurrentTimeInSecs (2.5);
    ASSERT_EQ (player.nextStartIndex.load(), 1);

    {
        // Held on the same thread, so a call that waited for this lock would hang the test.
        std::lock_guard<NoteEventList> editing (*player.noteList);
        player.SetCurrentTimeInSecs (5.0);
    }
    EXPECT_EQ (player.samplePosition.load(), 5000);
    // With the list free, 5.0 s would have given 2 and 2; the indices of the 2.5 s search stay.
    EXPECT_EQ (player.nextStartIndex.load(), 1);
    EXPECT_EQ (player.nextEndIndex.load(), 1);
    EXPECT_EQ (player.playerLock.load(), 0);
    // The attempt on the busy list must leave no lock behind, neither the player's own nor the
    // list's.
    EXPECT_EQ (player.noteList->spinLock.load(), 0);
}

TEST (NoteEventTrackPlayer, LockedListAsksTheNextBlockToSearchAgain)
{
    NoteEventTrackPlayer player;
    player.noteList = makeList ({ { 1.0f, 2.0f } });
    player.cursorSampleRate = 1000.0;
    player.resynchronise = 0;

    // Declared after the player, so it unlocks before the player lets go of the list.
    std::lock_guard<NoteEventList> editing (*player.noteList);
    player.SetCurrentTimeInSecs (1.5);
    EXPECT_EQ (player.resynchronise.load(), 1);
}

TEST (NoteEventTrackPlayer, WithoutAListMovesOnlyThePosition)
{
    // A clip whose results have not arrived yet keeps its place on the timeline, so its
    // notes start at the right time once they come.
    NoteEventTrackPlayer player;
    player.cursorSampleRate = 100.0;
    // A marker, not a real index: without a list there is nothing to search, so it must survive.
    player.nextStartIndex = 4;
    player.SetCurrentTimeInSecs (3.0);
    EXPECT_EQ (player.samplePosition.load(), 300);
    EXPECT_EQ (player.nextStartIndex.load(), 4);
    EXPECT_EQ (player.resynchronise.load(), 1);
}

TEST (NoteEventTrackPlayer, PositionsAreZeroBeforeTheRateIsKnownAndSaturateFarAlong)
{
    struct Case
    {
        double rate;
        double seconds;
        int32_t expected;
    };
    // 48000 * 1.0e6 is 4.8e10, far beyond the int32_t maximum of 2147483647, so the position stops
    // at the limit.
    const Case cases[] = {
        { 0.0, 12.0, 0 }, // not prepared yet: no division by zero anywhere
        { 48000.0, 1.0e6, std::numeric_limits<int32_t>::max() },
        { 48000.0, -1.0e6, std::numeric_limits<int32_t>::min() },
        { 48000.0, std::numeric_limits<double>::quiet_NaN(), 0 },
        { 48000.0, 2.5, 120000 },
    };
    for (const auto& c : cases)
    {
        NoteEventTrackPlayer player;
        player.noteList = makeList ({ { 1.0f, 2.0f } });
        player.cursorSampleRate = c.rate;
        player.SetCurrentTimeInSecs (c.seconds);
        EXPECT_EQ (player.samplePosition.load(), c.expected) << c.rate << " Hz, " << c.seconds << " s";
        // The time is read back from the stored position, so a saturated one gives about 44739 s
        // and not the requested 1.0e6.
        EXPECT_EQ (player.GetCurrentTimeInSecs(), c.rate > 0.0 ? c.expected / c.rate : 0.0);
    }
}

TEST (NoteEventTrackPlayer, TheAudioThreadsMoveOnlyTriesTheCursorLock)
{
    NoteEventTrackPlayer player;
    player.noteList = makeList ({ { 1.0f, 2.0f } });
    player.cursorSampleRate = 1000.0;
    player.resynchronise = 0;

    player.playerLock = 1; // the message thread is updating the cursor
    EXPECT_FALSE (player.TryMoveTo (4.0));
    EXPECT_EQ (player.samplePosition.load(), 0);
    // A refused move changes nothing at all, not even the request to search again.
    EXPECT_EQ (player.resynchronise.load(), 0);

    player.playerLock = 0;
    EXPECT_TRUE (player.TryMoveTo (4.0));
    EXPECT_EQ (player.samplePosition.load(), 4000);
    // A successful move sets the flag instead of searching the list itself.
    EXPECT_EQ (player.resynchronise.load(), 1);
    EXPECT_EQ (player.playerLock.load(), 0);
}
