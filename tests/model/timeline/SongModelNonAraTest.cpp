/*
 * Checks how captured transport snapshots become tempo segments, meter segments and a bar map, and
 * how questions about time, beats, bars and keys are answered from them. Snapshots enter either
 * through a capture, which is merged with what is already held, or through a restore, which
 * replaces it. Both rebuild the derived data and tell listeners that the beats changed. Without
 * snapshots the model falls back to a steady 120 BPM in 4/4. Expected numbers follow from quarter
 * notes × 60 / BPM.
 */
#include "model/timeline/SongModelNonAra.h"
#include "tests/model/timeline/MakeSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using lyrax::test::makeSnapshot;

/** Steady 4/4 at 120 BPM: one snapshot per bar of 2 seconds, bars 1 to `bars`. */
std::vector<TransportSnapshot> steadyBars (int bars)
{
    // The snapshot arguments are time, position, bar start, tempo, signature and bar number. Bar 3
    // gets time 4.0 s with position and bar start both at quarter note 8.0.
    std::vector<TransportSnapshot> list;
    for (int bar = 1; bar <= bars; ++bar)
        list.push_back (makeSnapshot ((bar - 1) * 2.0, (bar - 1) * 4.0, (bar - 1) * 4.0, 120.0, 4, 4, bar));
    return list;
}

struct BeatsListener : SongDataModel::Listener
{
    void onBeatsChanged() override { ++beatsChanges; }
    int beatsChanges = 0;
};
} // namespace

TEST (SongModelNonAra, WithoutSnapshotsRunsAt120BpmIn44)
{
    SongModelNonAra song;
    EXPECT_DOUBLE_EQ (song.secondsToQuarterNotes (3.0), 6.0);
    EXPECT_DOUBLE_EQ (song.quarterNotesToSeconds (3.0), 1.5);
    EXPECT_FLOAT_EQ (song.GetSnappingDivisionLength (1.0, snapSixteenth), 0.25f);
    EXPECT_EQ (song.meterAtTime (5.0).numerator, 4);
    EXPECT_EQ (song.meterAtTime (5.0).denominator, 4);
    // There are no bars to widen to, so the range comes back as it was given.
    EXPECT_EQ (song.GetBeginEndBarTimes (1.5, 2.5), std::make_pair (1.5, 2.5));

    // The list starts with one entry, so the check below shows that the call clears it even when
    // there are no beats to report.
    std::vector<SongDataModel::BarInfo> beats { {} };
    song.GetBeatsInRange (0.0, 10.0, false, true, beats);
    EXPECT_TRUE (beats.empty());

    EXPECT_EQ (song.GetKeySignatureAtTime (3.0).modeName, "C Ionion");
    EXPECT_EQ (song.GetTicksPerQuarterNote(), 960);
}

TEST (SongModelNonAra, RebuildsASteadyCaptureThatStartsMidBar)
{
    // 90 BPM in 3/4: bars of 2 s. Host bar 17 starts at quarter note 48, 32 s; the
    // capture starts at 33 s and stays inside bar 17.
    SongModelNonAra song;
    BeatsListener listener;
    song.addListener (&listener);
    song.SetCapturedTransportEvents ({ makeSnapshot (33.0, 49.5, 48.0, 90.0, 3, 4, 17),
                                       makeSnapshot (33.5, 50.25, 48.0, 90.0, 3, 4, 17),
                                       makeSnapshot (33.9, 50.85, 48.0, 90.0, 3, 4, 17) });
    EXPECT_EQ (listener.beatsChanges, 1);

    ASSERT_EQ (song.GetTempoSegments().size(), 1u);
    // The segment starts at the bar line, not at the first snapshot: position 49.5 is 1.5 quarter
    // notes into the bar, 1.5 × 60 / 90 = 1 s, and 33 − 1 = 32.
    EXPECT_DOUBLE_EQ (song.GetTempoSegments()[0].startSeconds, 32.0);
    EXPECT_DOUBLE_EQ (song.GetTempoSegments()[0].bpm, 90.0);
    ASSERT_EQ (song.GetMeterSegments().size(), 1u);
    EXPECT_DOUBLE_EQ (song.GetMeterSegments()[0].startSeconds, 32.0);

    const auto& bars = song.GetBarMap();
    // Bar 17 is the anchor. Bars 1 to 16 are laid out backwards from it at 2 s each, which puts
    // bar 1 at 32 − 16 × 2 = 0 s, and one further bar follows the last captured one.
    ASSERT_EQ (bars.size(), 18u);
    for (size_t i = 0; i < bars.size(); ++i)
    {
        EXPECT_EQ (bars[i].barNumber, static_cast<int> (i) + 1);
        EXPECT_NEAR (bars[i].startSeconds, 2.0 * static_cast<double> (i), 1e-9);
        EXPECT_NEAR (bars[i].endSeconds - bars[i].startSeconds, 2.0, 1e-9);
        EXPECT_EQ (bars[i].numerator, 3);
    }
    EXPECT_NEAR (bars[16].startSeconds, 32.0, 1e-9);

    // Beats are counted from the start of the first segment, not from the host's quarter note 48.
    // Earlier times give 0 beats and negative beats give 32 s, so neither direction leads before
    // the segment.
    EXPECT_DOUBLE_EQ (song.computeBeatsFromTime (32.0), 0.0);
    EXPECT_DOUBLE_EQ (song.computeBeatsFromTime (33.0), 1.5);
    EXPECT_DOUBLE_EQ (song.computeBeatsFromTime (10.0), 0.0);
    EXPECT_DOUBLE_EQ (song.quarterNotesToSeconds (1.5), 33.0);
    EXPECT_DOUBLE_EQ (song.quarterNotesToSeconds (-1.0), 32.0);
    EXPECT_FLOAT_EQ (song.GetSnappingDivisionLength (33.0, snapQuarter), 2.0f / 3.0f);
    song.removeListener (&listener);
}

TEST (SongModelNonAra, TempoWobblesBelowAHundredthOfABpmKeepOneSegment)
{
    SongModelNonAra steady;
    // Both later tempi lie 0.005 BPM from the 120 the segment started with, although they are 0.01
    // apart from each other.
    steady.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                         makeSnapshot (2.0, 4.0, 4.0, 120.005, 4, 4, 2),
                                         makeSnapshot (4.0, 8.0, 8.0, 119.995, 4, 4, 3) });
    EXPECT_EQ (steady.GetTempoSegments().size(), 1u);

    // 0.02 BPM faster in the middle of bar 2: a new segment from the start of bar 2.
    SongModelNonAra changed;
    changed.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                          makeSnapshot (2.3, 4.6, 4.0, 120.02, 4, 4, 2) });
    const auto& segments = changed.GetTempoSegments();
    ASSERT_EQ (segments.size(), 2u);
    // The bar start is found by going back 0.6 quarter notes from 2.3 s at the snapshot's own
    // tempo. That gives about 2.00005 s rather than 2.0, so the expectation is calculated instead
    // of written as a round number.
    const auto barTwoStart = 2.3 - 0.6 * 60.0 / 120.02;
    EXPECT_NEAR (segments[1].startSeconds, barTwoStart, 1e-12);
    // Up to this point the first segment runs at 2 quarter notes per second; from here on each
    // second adds 120.02 / 60.
    EXPECT_NEAR (segments[1].startQuarters, 2.0 * barTwoStart, 1e-12);
    EXPECT_NEAR (changed.computeBeatsFromTime (barTwoStart + 1.0), 2.0 * barTwoStart + 120.02 / 60.0, 1e-12);
    EXPECT_NEAR (changed.quarterNotesToSeconds (2.0 * barTwoStart + 120.02 / 60.0), barTwoStart + 1.0, 1e-12);
}

TEST (SongModelNonAra, SignatureChangeStartsANewMeterAndShortensTheBars)
{
    SongModelNonAra song;
    // No snapshot lies in bar 2, so it has to be filled in from bar 1. The second snapshot is 0.4
    // quarter notes into bar 3, which is 0.2 s, so the new meter starts at 4.2 − 0.2 = 4.0 s.
    song.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                       makeSnapshot (4.2, 8.4, 8.0, 120.0, 3, 4, 3) });
    ASSERT_EQ (song.GetMeterSegments().size(), 2u);
    EXPECT_DOUBLE_EQ (song.GetMeterSegments()[1].startSeconds, 4.0);
    EXPECT_EQ (song.meterAtTime (3.9).numerator, 4);
    // A meter holds from its start time onwards, that moment included. Times before the first
    // segment get the first meter.
    EXPECT_EQ (song.meterAtTime (4.0).numerator, 3);
    EXPECT_EQ (song.meterAtTime (-5.0).numerator, 4);

    std::vector<SongDataModel::BarInfo> beats;
    // Bar 4 runs from 5.5 to 7.0 s, so an end of 6.9 s still takes in all three of its beats
    // without reaching bar 5.
    song.GetBeatsInRange (0.0, 6.9, false, false, beats);
    ASSERT_EQ (beats.size(), 14u); // bars 1 and 2 in 4/4, bars 3 and 4 in 3/4
    EXPECT_EQ (beats[8].bar, 3);
    EXPECT_DOUBLE_EQ (beats[8].time, 4.0);
    EXPECT_EQ (beats[8].beat, 1);
    EXPECT_EQ (beats[8].signatureValue, 3);
    EXPECT_DOUBLE_EQ (beats[10].time, 5.0);
    EXPECT_EQ (beats[10].beat, 3);
    EXPECT_EQ (beats[11].bar, 4);
    EXPECT_DOUBLE_EQ (beats[11].time, 5.5);
    EXPECT_FLOAT_EQ (song.GetSnappingDivisionLength (4.5, snapEighth), 0.25f);
}

TEST (SongModelNonAra, WidensRangesToWholeBars)
{
    SongModelNonAra song;
    song.SetCapturedTransportEvents (steadyBars (3)); // bars of 2 s from 0; the map has bars 1 to 4

    struct Case
    {
        double start, end, expectedStart, expectedEnd;
    };
    // A start or end already on a bar line stays put: 4.0 is not pushed on to 6.0, while 4.5 is.
    // Reversed ranges, and ranges wholly before or after the map, which ends at 8.0 s, are
    // returned unchanged.
    const Case cases[] = {
        { 2.0, 4.0, 2.0, 4.0 },
        { 2.5, 4.0, 2.0, 4.0 },
        { 2.5, 4.5, 2.0, 6.0 },
        { 0.0, 8.0, 0.0, 8.0 },
        { 5.0, 3.0, 5.0, 3.0 },
        { -5.0, -3.0, -5.0, -3.0 },
        { 9.0, 12.0, 9.0, 12.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (song.GetBeginEndBarTimes (c.start, c.end), std::make_pair (c.expectedStart, c.expectedEnd))
            << c.start << " .. " << c.end;
}

TEST (SongModelNonAra, ListsEveryBeatOfTheBarsThatMeetARange)
{
    SongModelNonAra song;
    song.SetCapturedTransportEvents (steadyBars (3));

    std::vector<SongDataModel::BarInfo> beats;
    // The range lies inside bar 2, yet all four beats are listed, including 2.0 s before its start
    // and 3.5 s after its end.
    song.GetBeatsInRange (2.5, 3.0, true, false, beats); // barsOnly is ignored
    ASSERT_EQ (beats.size(), 4u);
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (beats[(size_t) m].bar, 2);
        EXPECT_DOUBLE_EQ (beats[(size_t) m].time, 2.0 + 0.5 * m);
        EXPECT_EQ (beats[(size_t) m].beat, m + 1);
        EXPECT_EQ (beats[(size_t) m].signatureValue, 4);
    }

    // The list still holds the four beats from above; a range of no length must empty it.
    song.GetBeatsInRange (3.0, 3.0, false, true, beats);
    EXPECT_TRUE (beats.empty());
}

TEST (SongModelNonAra, MergesCapturesInTimeOrderOnePerMicrosecond)
{
    SongModelNonAra song;
    // The later snapshot is given first on purpose, so the order found below must come from
    // sorting.
    song.SetCapturedTransportEvents ({ makeSnapshot (4.0, 8.0, 8.0, 120.0, 4, 4, 3), makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1) });
    // These two are half a microsecond apart and count as the same moment, so only one of them may
    // remain.
    song.SetCapturedTransportEvents ({ makeSnapshot (2.0, 4.0, 4.0, 100.0, 4, 4, 2),
                                       makeSnapshot (2.0000005, 4.0, 4.0, 140.0, 4, 4, 2) });
    // An empty capture adds nothing and must leave the earlier snapshots in place.
    song.SetCapturedTransportEvents ({});

    const auto& list = song.GetSnapshots();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].timeSeconds, 0.0);
    EXPECT_EQ (list[1].bpm, 140.0); // the later of the two within a microsecond
    EXPECT_EQ (list[2].timeSeconds, 4.0);
}

TEST (SongModelNonAra, ReplacesUnusableValuesWhereTheyAreRead)
{
    struct Case
    {
        double bpm;
        int numerator, denominator;
        double expectedBpm;
        int expectedNumerator, expectedDenominator;
    };
    // Each value is judged on its own, so a bad meter leaves a good tempo alone. Tempi of 1 and
    // 1000 are kept, while 0.5, 1000.5 and values that are not finite become 120. Numerators of 0,
    // −7 and 65 become 4, but 64 is kept. Denominators of 0, 3 and 128 become 4, while 1, 8 and 64
    // are kept.
    const Case cases[] = {
        { 0.0, 3, 0, 120.0, 3, 4 },
        { -10.0, 0, 8, 120.0, 4, 8 },
        { std::numeric_limits<double>::quiet_NaN(), 65, 64, 120.0, 4, 64 },
        { std::numeric_limits<double>::infinity(), 64, 3, 120.0, 64, 4 },
        { 90.0, -7, 128, 90.0, 4, 4 },
        { 140.0, 7, 1, 140.0, 7, 1 },
        { 1e300, 4, 4, 120.0, 4, 4 },
        { 1000.0, 4, 4, 1000.0, 4, 4 },
        { 1000.5, 4, 4, 120.0, 4, 4 },
        { 1.0, 4, 4, 1.0, 4, 4 },
        { 0.5, 4, 4, 120.0, 4, 4 },
    };
    for (const auto& c : cases)
    {
        SongModelNonAra song;
        song.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, c.bpm, c.numerator, c.denominator, 1) });
        ASSERT_EQ (song.GetTempoSegments().size(), 1u);
        EXPECT_EQ (song.GetTempoSegments()[0].bpm, c.expectedBpm) << c.bpm;
        EXPECT_EQ (song.meterAtTime (0.0).numerator, c.expectedNumerator) << c.numerator;
        EXPECT_EQ (song.meterAtTime (0.0).denominator, c.expectedDenominator) << c.denominator;
        const auto& bar = song.GetBarMap().front();
        // A bar has numerator × 4 / denominator quarter notes of 60 / BPM seconds each. For 7/1 at
        // 140 BPM that is 7 × 240 / 140 = 12 s.
        EXPECT_DOUBLE_EQ (bar.endSeconds - bar.startSeconds,
                          c.expectedNumerator * 240.0 / (c.expectedDenominator * c.expectedBpm));
    }
}

TEST (SongModelNonAra, DamagedSnapshotsCannotGrowTheBarMapWithoutBound)
{
    SongModelNonAra song;
    song.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, std::numeric_limits<int32_t>::max()),
                                       makeSnapshot (1.0, 2.0, 0.0, 120.0, 4, 4, std::numeric_limits<int32_t>::min()) });
    // The huge bar number is capped at the largest one allowed; the extra entry is the bar that
    // follows the last captured one.
    EXPECT_EQ (song.GetBarMap().size(), static_cast<size_t> (SongModelNonAra::largestBarNumber) + 1);

    // Times that are not numbers are left out rather than breaking the ordering.
    SongModelNonAra other;
    auto broken = makeSnapshot (std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 120.0, 4, 4, 1);
    auto endless = makeSnapshot (1.0, std::numeric_limits<double>::infinity(), 0.0, 120.0, 4, 4, 1);
    other.SetCapturedTransportEvents ({ broken, endless, makeSnapshot (2.0, 4.0, 4.0, 100.0, 4, 4, 2) });
    ASSERT_EQ (other.GetSnapshots().size(), 1u);
    EXPECT_EQ (other.GetSnapshots()[0].bpm, 100.0);

    // A negative host bar number counts as bar 1 for the anchor.
    SongModelNonAra negative;
    negative.SetCapturedTransportEvents ({ makeSnapshot (10.0, 0.0, 0.0, 120.0, 4, 4, -3) });
    // The map holds bar 1 at the snapshot's bar start and the one bar after it.
    ASSERT_EQ (negative.GetBarMap().size(), 2u);
    EXPECT_DOUBLE_EQ (negative.GetBarMap()[0].startSeconds, 10.0);
}

// Found by fuzzing the restore: finite but extreme snapshot values overflowed the ticks
// derived from them. Each damaged snapshot is left out; the good one is kept.
TEST (SongModelNonAra, RestoreLeavesOutSnapshotsBeyondASaneTransport)
{
    struct Case
    {
        const char* what;
        TransportSnapshot damaged;
    };

    const auto good = makeSnapshot (2.0, 4.0, 4.0, 100.0, 4, 4, 2);
    // The last two rows lie just past the limits: 10,000,001 s against 1e7 s (about 116 days), and
    // 100,000,010 quarter notes against 1e8. In the last row the bar start sits at 1e8 itself, so
    // the position is the value that goes too far.
    for (const auto& c : { Case { "bar start of 9.2e18", makeSnapshot (0.0, 0.0, 9.2e18, 120.0, 4, 4, 1) },
                           Case { "time of 1e300", makeSnapshot (1e300, 0.0, 0.0, 120.0, 4, 4, 1) },
                           Case { "position of -1e300", makeSnapshot (0.0, -1e300, 0.0, 120.0, 4, 4, 1) },
                           Case { "time past four months", makeSnapshot (1.0000001e7, 0.0, 0.0, 120.0, 4, 4, 1) },
                           Case { "position past 1e8 quarters", makeSnapshot (0.0, 1.0000001e8, 1e8, 120.0, 4, 4, 1) } })
    {
        SongModelNonAra song;
        song.RestoreState ({ c.damaged, good }, {}, SongDataModel::DefaultKeySignature(), 960);
        ASSERT_EQ (song.GetSnapshots().size(), 1u) << c.what;
        // The tempo tells the two snapshots apart: 100 belongs to the good one and 120 to the
        // damaged one.
        EXPECT_EQ (song.GetSnapshots()[0].bpm, 100.0) << c.what;
        // The good snapshot is in bar 2, so the map has bar 1 before it and bar 3 after it. A
        // damaged one left in could move the anchor.
        EXPECT_EQ (song.GetBarMap().size(), 3u) << c.what;
    }
}

TEST (SongModelNonAra, CachedLookupsAnswerAsFreshOnesInAnyOrder)
{
    // Three tempi and two meters; the same questions in different orders must get the
    // same answers as a model that is asked each question once.
    const std::vector<TransportSnapshot> capture { makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                                   makeSnapshot (2.0, 4.0, 4.0, 90.0, 4, 4, 2),
                                                   makeSnapshot (4.8, 8.2, 8.0, 150.0, 3, 4, 3),
                                                   makeSnapshot (6.6, 11.5, 11.0, 150.0, 3, 4, 4) };
    SongModelNonAra cached;
    cached.SetCapturedTransportEvents (capture);

    // The times jump back and forth between segments, so a remembered segment is often the wrong
    // one for the next question. Some lie close to a change: 1.9, 2.0 and 2.1 around the second
    // tempo, 4.6 and 4.7 just before the third, which starts at 4.8 − 0.2 × 60 / 150 = 4.72 s.
    const double times[] = { -1.0, 0.5, 1.9, 2.1, 4.5, 4.7, 6.0, 9.0, 3.0, 0.1, 7.5, 2.0, 4.6, -0.5, 12.0, 5.0 };
    for (const auto t : times)
    {
        SongModelNonAra fresh;
        fresh.SetCapturedTransportEvents (capture);
        EXPECT_DOUBLE_EQ (cached.computeBeatsFromTime (t), fresh.computeBeatsFromTime (t)) << t;
        EXPECT_EQ (cached.meterAtTime (t).numerator, fresh.meterAtTime (t).numerator) << t;
        // The way there and back is compared with the fresh model rather than with the time
        // itself, because times before the first segment do not return to where they started.
        EXPECT_DOUBLE_EQ (cached.quarterNotesToSeconds (cached.computeBeatsFromTime (t)),
                          fresh.quarterNotesToSeconds (fresh.computeBeatsFromTime (t)))
            << t;
    }

    // Two seconds at 120 BPM give 4 quarter notes, and one more second at 90 BPM gives 1.5.
    EXPECT_DOUBLE_EQ (cached.computeBeatsFromTime (3.0), 4.0 + 1.5);
    EXPECT_DOUBLE_EQ (cached.quarterNotesToSeconds (5.5), 3.0);
}

TEST (SongModelNonAra, RestoresSavedStateAndKeyLookups)
{
    SongModelNonAra song;
    BeatsListener listener;
    song.addListener (&listener);

    auto keyF = SongDataModel::DefaultKeySignature();
    keyF.time = 10.0;
    keyF.keyName = "F";
    keyF.modeName = "F";
    keyF.keyType = MusicU::Flats;
    // Copied after the fields above were set, so whatever is not overwritten below is the same as
    // in the first key.
    auto keyD = keyF;
    keyD.time = 20.0;
    keyD.keyName = "D";
    keyD.keyType = MusicU::Sharps;
    auto defaultKey = SongDataModel::DefaultKeySignature();
    defaultKey.keyName = "G";

    song.RestoreState (steadyBars (2), { keyF, keyD }, defaultKey, 480);
    EXPECT_EQ (listener.beatsChanges, 1);
    EXPECT_EQ (song.GetTicksPerQuarterNote(), 480);
    EXPECT_EQ (song.GetBarMap().size(), 3u);
    EXPECT_EQ (song.GetDefaultKeySignature().keyName, "G");

    struct Case
    {
        double time;
        const char* key;
    };
    // A key holds from its own time until the next one, and the first key also covers earlier
    // times. The default key G does not appear while the list has entries.
    for (const auto& c : { Case { -1.0, "F" }, Case { 10.0, "F" }, Case { 15.0, "F" }, Case { 20.0, "D" }, Case { 99.0, "D" } })
        EXPECT_EQ (song.GetKeySignatureAtTime (c.time).keyName, c.key) << c.time;

    // Restoring replaces the state, unlike a capture: empty lists leave no bars, and key lookups
    // fall back to the default key.
    song.RestoreState ({}, {}, defaultKey, 0);
    EXPECT_EQ (song.GetTicksPerQuarterNote(), 960);
    EXPECT_EQ (song.GetKeySignatureAtTime (5.0).keyName, "G");
    EXPECT_TRUE (song.GetBarMap().empty());
    // 0 and 40000 ticks are both refused in favour of 960, whereas 480 was accepted above.
    song.RestoreState ({}, {}, defaultKey, 40000);
    EXPECT_EQ (song.GetTicksPerQuarterNote(), 960);
    // One call for each of the three restores, even when the restored lists are empty.
    EXPECT_EQ (listener.beatsChanges, 3);
    song.removeListener (&listener);
}
