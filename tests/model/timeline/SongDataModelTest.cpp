/*
 * Checks how the song model resolves a requested grid value, rounds times to that grid, and stores
 * and announces grid choices. Snapping runs in three steps: seconds become quarter notes (times 2
 * at 120 BPM), the position is rounded there, and the result goes back to seconds. Most tests feed
 * a table of cases to one model, or to a new one per case. Grid values are tabled as plain numbers
 * and cast, so numbers such as 25 and 42 can be tried too.
 */
#include "model/timeline/SongModelNonAra.h"

#include <gtest/gtest.h>

namespace
{
/** A timeline without captured transport: 120 BPM, 2 quarter notes per second. Exposes
    the snap settings that no operation of the model changes. */
class SteadySong : public SongModelNonAra
{
public:
    using SongDataModel::quartersToSeconds;
    using SongDataModel::secondsToQuarters;
    using SongDataModel::snapSettings;
};

// The count is never reset, so expectations after several changes are cumulative.
struct CountingListener : SongDataModel::Listener
{
    void onSnappingChanged() override { ++snappingChanges; }
    int snappingChanges = 0;
};
} // namespace

TEST (SongDataModel, StartsAtAnEighthGridWithTheDefaultKey)
{
    SteadySong song;
    EXPECT_EQ (song.GetSnapping(), snapEighth);
    EXPECT_TRUE (song.IsShowingGrid());
    EXPECT_FLOAT_EQ (song.GetGlobalBpm(), 120.0f);
    EXPECT_EQ (song.GetMusicalContext(), nullptr);
    EXPECT_DOUBLE_EQ (song.SnapIfCloseToBar (1.37, 0.1), 1.37);

    const auto key = SongDataModel::DefaultKeySignature();
    EXPECT_EQ (key.time, 0.0);
    EXPECT_EQ (key.keyName, "C");
    EXPECT_EQ (key.modeName, "C Ionion");
    EXPECT_EQ (key.keyType, MusicU::Sharps);
}

TEST (SongDataModel, ResolvesRequestedSnapValues)
{
    SteadySong song;
    struct Case
    {
        int current, requested, expected;
    };
    // 7 resolves to 4 and 1 to 3 when asked for directly. 6 asks for the current value: current 8
    // gives 8 and current 1 is resolved on to 3, but current 7 comes back as 7, not 4. 12 and 0
    // pass through whatever the current value is.
    const Case cases[] = {
        { 8, 7, 4 },
        { 8, 1, 3 },
        { 8, 6, 8 },
        { 1, 6, 3 },
        { 7, 6, 7 },
        { 6, 6, 6 },
        { 9, 12, 12 },
        { 9, 0, 0 },
    };
    for (const auto& c : cases)
    {
        song.SetSnapping (static_cast<SnappingValue> (c.current), nullptr);
        EXPECT_EQ (song.GetSnappingSetting (static_cast<SnappingValue> (c.requested)), c.expected)
            << "current " << c.current << " requested " << c.requested;
    }
}

TEST (SongDataModel, SnapsTimesToEachGridAt120Bpm)
{
    SteadySong song;
    struct Case
    {
        double seconds;
        int value;
        double expected;
    };
    // The grid step is in quarter notes. Value 12 has a step of 1/32: q 2.6 is 83.2 steps, rounded
    // to 83, which is 2.59375 quarter notes or 1.296875 s. Value 13 has a step of 4/3: 1.95 steps
    // become 2.
    const Case cases[] = {
        { 1.3, 9, 1.25 },     // q 2.6 → 2.5 quarter notes
        { 0.0625, 9, 0.125 }, // exactly halfway rounds up
        { 0.06, 9, 0.0 },
        { 1.3, 4, 1.5 },     // quarter grid: q 2.6 → 3
        { 1.3, 3, 1.0 },     // half grid: q 2.6 → 2
        { 1.3, 8, 1.25 },    // eighth grid: q 2.6 → 2.5
        { 1.3, 10, 1.3125 }, // q 2.6 → 2.625
        { 1.3, 12, 1.296875 },
        { 1.3, 15, 1.3333333333 }, // eighth triplet: q 2.6 → 8/3
        { 1.3, 13, 1.3333333333 }, // half triplet: q 2.6 → 8/3
        { 1.3, 7, 1.5 },           // resolves to the quarter grid
        { 1.3, 1, 1.0 },           // resolves to the half grid
        { 1.3, 0, 1.3 },           // no grid
        { 1.3, 2, 1.3 },
        { 1.3, 5, 1.3 }, // SnapIfCloseToBar leaves it
        { 1.3, 19, 1.3 },
        { -0.3, 4, -0.5 }, // before 0: q −0.6 → −1
    };
    for (const auto& c : cases)
        EXPECT_NEAR (song.SnapTimeToSnapping (c.seconds, static_cast<SnappingValue> (c.value), 0.0), c.expected, 1e-6)
            << c.seconds << " s on grid " << c.value;
}

TEST (SongDataModel, SnapToSongSettingFollowsTheCurrentValue)
{
    SteadySong song;
    // With the quarter grid as current value, 1.3 s is q 2.6, which rounds to 3 and gives 1.5 s.
    song.SetSnapping (snapQuarter, nullptr);
    EXPECT_NEAR (song.SnapTimeToSnapping (1.3, snapUseSongSetting, 0.0), 1.5, 1e-6);

    // A current value of 6 or 7 is returned unchanged when 6 is asked for: no grid.
    for (const auto current : { snapUseSongSetting, snapQuarterAlt })
    {
        song.SetSnapping (current, nullptr);
        EXPECT_NEAR (song.SnapTimeToSnapping (1.3, snapUseSongSetting, 0.0), 1.3, 1e-6) << current;
    }
}

TEST (SongDataModel, AppliesRoundingStrengthOffsetAndSwing)
{
    struct Case
    {
        // 0 rounds to the nearest grid line, 1 down, 2 up, and 3 leaves the time as it is.
        int roundingMode;
        // Strength blends the raw and the rounded position: 2.6 + 0.5 × (3 − 2.6) = 2.8 quarter
        // notes, or 1.4 s. The offset is taken off before rounding and added back: 2.6 − 0.25 =
        // 2.35 rounds to 2, giving 2.25. Offset and swing period are in quarter notes.
        double strength, gridOffset, swing, swingPeriod;
        double seconds, expected;
    };
    // Quarter grid (value 4) at 2 quarter notes per second.
    const Case cases[] = {
        { 1, 1.0, 0.0, 0.0, 0.5, 1.3, 1.0 },    // down: q 2.6 → 2
        { 2, 1.0, 0.0, 0.0, 0.5, 1.1, 1.5 },    // up: q 2.2 → 3
        { 3, 1.0, 0.0, 0.0, 0.5, 1.3, 1.3 },    // no rounding
        { 0, 0.5, 0.0, 0.0, 0.5, 1.3, 1.4 },    // halfway from 2.6 to 3
        { 0, -1.0, 0.0, 0.0, 0.5, 1.3, 1.3 },   // negative strength counts as 0
        { 0, 7.0, 0.0, 0.0, 0.5, 1.3, 1.5 },    // above 1 counts as 1
        { 0, 1.0, 0.25, 0.0, 0.5, 1.3, 1.125 }, // grid at 0.25 + k: q 2.6 → 2.25
        // Swing over a period of 2 quarter notes at amount 0.5: w 3 lies in the second
        // half (f = 1 = h), stays 3; w 2 starts a period, stays 2.
        { 0, 1.0, 0.0, 0.5, 2.0, 1.3, 1.5 },
        { 0, 1.0, 0.0, 0.5, 2.0, 0.9, 1.0 },
        // Period 4: w 3 has f 3 ≥ h 2 → 2 + 1 × 1.25 = 3.25 quarter notes.
        { 0, 1.0, 0.0, 0.5, 4.0, 1.3, 1.625 },
        // Period 4: w 1 has f 1 < h 2 → 1 × 0.75 = 0.75 quarter notes.
        { 0, 1.0, 0.0, 0.5, 4.0, 0.6, 0.375 },
        // A swing above 1 counts as 1; a period of 0 counts as 0.5 (w 3 is a period start).
        { 0, 1.0, 0.0, 3.0, 0.0, 1.3, 1.5 },
    };
    for (const auto& c : cases)
    {
        SteadySong song;
        // The values are matched by position, so their order here must follow that of the settings
        // type.
        song.snapSettings = { c.roundingMode, c.strength, c.gridOffset, c.swing, c.swingPeriod };
        EXPECT_NEAR (song.SnapTimeToSnapping (c.seconds, snapQuarter, 0.0), c.expected, 1e-6)
            << "mode " << c.roundingMode << " strength " << c.strength << " offset " << c.gridOffset
            << " swing " << c.swing << "/" << c.swingPeriod << " at " << c.seconds;
    }
}

// Snapping needs both converters, one before the rounding and one after it. If either is empty the
// time must come back unchanged; calling an empty std::function would throw. On a sixteenth grid
// 1.3 s would otherwise move to 1.25 s.
TEST (SongDataModel, LeavesTimesAloneWithoutConverters)
{
    SteadySong song;
    song.secondsToQuarters = nullptr;
    EXPECT_FLOAT_EQ (song.SnapTimeToSnapping (1.3, snapSixteenth, 0.0), 1.3f);

    SteadySong other;
    other.quartersToSeconds = nullptr;
    EXPECT_FLOAT_EQ (other.SnapTimeToSnapping (1.3, snapSixteenth, 0.0), 1.3f);
}

TEST (SongDataModel, CountsGridCellsPerBar)
{
    SteadySong song;
    struct Case
    {
        int beats, value, expected;
    };
    // Partly filled spans count in full. Three beats hold one and a half half notes, which gives
    // 2. The triplet rows fit three cells per started span: value 14 spans two beats, so three
    // beats start two spans and give 6. Values without a grid give 1, so a bar is never divided
    // into zero cells.
    const Case cases[] = {
        { 3, 9, 12 },
        { 3, 3, 2 },
        { 3, 4, 3 },
        { 3, 8, 6 },
        { 3, 10, 24 },
        { 3, 11, 48 },
        { 3, 12, 96 },
        { 3, 13, 3 },
        { 3, 14, 6 },
        { 3, 15, 9 },
        { 3, 16, 18 },
        { 3, 17, 36 },
        { 3, 18, 72 },
        { 4, 13, 3 },
        { 4, 14, 6 },
        { 4, 7, 4 },
        { 4, 1, 2 },
        { 4, 0, 1 },
        { 4, 2, 1 },
        { 4, 5, 1 },
        { 4, 42, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (song.GetSnappingAsNumBarSubdivisions (c.beats, static_cast<SnappingValue> (c.value)), c.expected)
            << c.beats << " beats, value " << c.value;
}

TEST (SongDataModel, SetSnappingStoresTheGridOfTheResolvedValue)
{
    SteadySong song;
    struct Case
    {
        int value;
        // Length in quarter notes; empty when the value has no grid length.
        std::optional<double> noteValue;
        bool flag;
    };
    // The value itself is stored as set, while the length is that of the resolved value: 7 stays 7
    // but has the length 1.0 of value 4. In these rows the flag is set for 2 alone.
    const Case cases[] = {
        { 1, 2.0, false },
        { 2, std::nullopt, true },
        { 7, 1.0, false },
        { 9, 0.25, false },
        { 17, 1.0 / 12.0, false },
        { 0, std::nullopt, false },
        { 5, std::nullopt, false },
        { 25, std::nullopt, false },
    };
    for (const auto& c : cases)
    {
        song.SetSnapping (static_cast<SnappingValue> (c.value), nullptr);
        EXPECT_EQ (song.GetSnapping(), c.value);
        EXPECT_EQ (song.GetSnapNoteValue(), c.noteValue) << c.value;
        EXPECT_EQ (song.GetSnapFlag(), c.flag) << c.value;
    }
}

TEST (SongDataModel, SnapChoiceLengthsMapToValues)
{
    struct Case
    {
        std::optional<double> length;
        bool flag;
        int expected;
    };
    // The flag wins over any length and gives 2; without flag and length the result is 0. Lengths
    // match with a small tolerance: 0.3333333333 is about 3e-11 from a third and gives 15, while
    // 0.33333 is about 3e-6 off and gives 6, as does any other length here without a match.
    const Case cases[] = {
        { 0.25000000001, false, 9 },
        { 0.3, false, 6 },
        { std::nullopt, false, 0 },
        { 0.25, true, 2 },
        { std::nullopt, true, 2 },
        { 2.0, false, 3 },
        { 1.0, false, 4 },
        { 0.03125, false, 12 },
        { 4.0 / 3.0, false, 13 },
        { 2.0 / 3.0, false, 14 },
        { 1.0 / 24.0, false, 18 },
        { 0.33333, false, 6 },
        { 0.3333333333, false, 15 },
    };
    for (const auto& c : cases)
    {
        SteadySong song;
        CountingListener listener;
        song.addListener (&listener);
        song.SetSnapToNoteValue (c.length, c.flag, "label");

        EXPECT_EQ (song.GetSnapping(), c.expected) << c.length.value_or (-1.0) << " flag " << c.flag;
        // The length is kept exactly as passed in, even where the value was found through the
        // tolerance or no match was found.
        EXPECT_EQ (song.GetSnapNoteValue(), c.length);
        EXPECT_EQ (song.GetSnapFlag(), c.flag);
        EXPECT_EQ (song.GetSnapLabel(), "label");
        EXPECT_EQ (listener.snappingChanges, 1);
        // The listener is declared after the song and so destroyed first; removing it keeps the
        // song from holding a pointer to a dead object.
        song.removeListener (&listener);
    }
}

TEST (SongDataModel, ListenersAreHeldOnceAndLeaveCleanly)
{
    SteadySong song;
    CountingListener first, second;
    song.addListener (&first);
    // Adding the same listener again must not register it twice, or the next change would count 2.
    song.addListener (&first);
    song.addListener (&second);

    song.SetSnapToNoteValue (0.5, false, "1/8");
    EXPECT_EQ (first.snappingChanges, 1);
    EXPECT_EQ (second.snappingChanges, 1);

    song.removeListener (&first);
    song.SetSnapToNoteValue (0.25, false, "1/16");
    EXPECT_EQ (first.snappingChanges, 1);
    EXPECT_EQ (second.snappingChanges, 2);

    // One that leaves while being told stops the second one being told later.
    struct Remover : SongDataModel::Listener
    {
        void onSnappingChanged() override { song->removeListener (other); }
        SongDataModel* song = nullptr;
        SongDataModel::Listener* other = nullptr;
    } remover;
    remover.song = &song;
    remover.other = &second;
    // Removing and adding again puts this listener behind the remover. In its old place it would
    // be told before the remover acts, and the count would reach 3.
    song.removeListener (&second);
    song.addListener (&remover);
    song.addListener (&second);
    song.SetSnapToNoteValue (1.0, false, "1/4");
    EXPECT_EQ (second.snappingChanges, 2);
}

TEST (SongDataModel, GridVisibilityIsStored)
{
    SteadySong song;
    // False comes first because the grid starts out shown; setting true first would pass even if
    // nothing were stored.
    song.SetShowGrid (false);
    EXPECT_FALSE (song.IsShowingGrid());
    song.SetShowGrid (true);
    EXPECT_TRUE (song.IsShowingGrid());
}
