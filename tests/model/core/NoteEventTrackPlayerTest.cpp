#include "model/core/NoteEventTrackPlayer.h"

#include <gtest/gtest.h>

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
        list->Insert (std::move (note));
    }
    return list;
}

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
    player.sampleRate = 48000.0;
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
        player.SetCurrentTimeInSecs (c.seconds);
        EXPECT_EQ (player.nextStartIndex.load(), c.expectedStart) << "at " << c.seconds;
        EXPECT_EQ (player.nextEndIndex.load(), c.expectedEnd) << "at " << c.seconds;
        EXPECT_EQ (player.samplePosition.load(), static_cast<int> (c.seconds * 48000.0));
    }
}

TEST (NoteEventTrackPlayer, LockedListMovesOnlyTheSamplePosition)
{
    NoteEventTrackPlayer player;
    player.noteList = makeList ({ { 1.0f, 2.0f }, { 3.0f, 4.0f } });
    player.sampleRate = 1000.0;
    player.SetCurrentTimeInSecs (2.5);
    ASSERT_EQ (player.nextStartIndex.load(), 1);

    {
        std::lock_guard<NoteEventList> editing (*player.noteList);
        player.SetCurrentTimeInSecs (5.0);
    }
    EXPECT_EQ (player.samplePosition.load(), 5000);
    EXPECT_EQ (player.nextStartIndex.load(), 1);
    EXPECT_EQ (player.nextEndIndex.load(), 1);
    EXPECT_EQ (player.playerLock.load(), 0);
    EXPECT_EQ (player.noteList->spinLock.load(), 0);
}

TEST (NoteEventTrackPlayer, WithoutAListDoesNothing)
{
    NoteEventTrackPlayer player;
    player.samplePosition = 17;
    player.SetCurrentTimeInSecs (3.0);
    EXPECT_EQ (player.samplePosition.load(), 17);
}
