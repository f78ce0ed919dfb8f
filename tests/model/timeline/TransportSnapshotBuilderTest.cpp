/*
 * Checks how raw host positions, in which any field may be absent, are turned into complete
 * transport snapshots. The builder takes what the host gives, derives the rest from the sample
 * rate, the captured frames or the previous position, and returns nothing when time, tempo or
 * position cannot be found. It remembers earlier calls, so the order of the build calls within a
 * test matters. Two sets of bits record the outcome: one for the values that are usable, one for
 * those that came from the host.
 */
#include "model/timeline/TransportSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** A host that gives everything: seconds, samples, ppq, bpm, 4/4, bar start and bar count. */
RawTransportPosition fullPosition (double seconds, double ppq, double barStart, int64_t barCount, double bpm = 120.0)
{
    RawTransportPosition p;
    p.timeSeconds = seconds;
    // Uses the same 48000 Hz as the fixture, so seconds and samples agree.
    p.timeSamples = static_cast<int64_t> (seconds * 48000.0);
    p.ppqPosition = ppq;
    p.ppqLastBarStart = barStart;
    p.bpm = bpm;
    p.timeSigNumerator = 4;
    p.timeSigDenominator = 4;
    p.barCount = barCount;
    return p;
}

RawTransportPosition secondsAndPpq (double seconds, double ppq)
{
    RawTransportPosition p;
    p.timeSeconds = seconds;
    p.ppqPosition = ppq;
    return p;
}

class TransportSnapshotBuilderTest : public ::testing::Test
{
protected:
    // The arguments are the sample rate and the time in seconds at which the capture starts. Each
    // test gets a new fixture, so nothing the builder remembers passes from one test to the next.
    void SetUp() override { builder.reset (48000.0, 0.0); }
    TransportSnapshotBuilder builder;
};
} // namespace

TEST_F (TransportSnapshotBuilderTest, TakesEverythingTheHostGives)
{
    const auto s = builder.build (fullPosition (1.0, 2.0, 0.0, 0), 0);
    ASSERT_TRUE (s.has_value());
    // Seven bits, one per value: 0x01 seconds, 0x02 samples, 0x04 position, 0x08 bar start, 0x10
    // tempo, 0x20 time signature, 0x40 bar number.
    EXPECT_EQ (s->validFlags, 0x7fu);
    EXPECT_EQ (s->hostFlags, 0x7fu);
    EXPECT_EQ (s->timeSamples, 48000);
    EXPECT_DOUBLE_EQ (s->ppqBarStart, 0.0);
    EXPECT_EQ (s->bpm, 120.0);
    EXPECT_EQ (s->barNumber, 1); // the first host bar count becomes the builder's own bar 1
}

TEST_F (TransportSnapshotBuilderTest, FindsTheTimeFromSamplesOrCapturedFrames)
{
    RawTransportPosition samplesOnly;
    samplesOnly.timeSamples = 96000;
    samplesOnly.ppqPosition = 4.0;
    samplesOnly.bpm = 120.0;
    auto s = builder.build (samplesOnly, 0);
    ASSERT_TRUE (s.has_value());
    // 96000 samples / 48000 Hz = 2 s. The seconds count as valid, but only the samples as given by
    // the host.
    EXPECT_DOUBLE_EQ (s->timeSeconds, 2.0);
    EXPECT_EQ (s->validFlags & 0x03u, 0x03u);
    EXPECT_EQ (s->hostFlags & 0x03u, 0x02u);

    builder.reset (48000.0, 10.0);
    RawTransportPosition nothingButPpq;
    nothingButPpq.ppqPosition = 4.0;
    nothingButPpq.bpm = 120.0;
    s = builder.build (nothingButPpq, 24000);
    ASSERT_TRUE (s.has_value());
    // With neither seconds nor samples, time is the capture start plus the captured frames: 10 +
    // 24000 / 48000 = 10.5 s. Samples are not worked out from it and stay invalid.
    EXPECT_DOUBLE_EQ (s->timeSeconds, 10.5);
    EXPECT_EQ (s->timeSamples, 0);
    EXPECT_EQ (s->validFlags & 0x03u, 0x01u);
    EXPECT_EQ (s->hostFlags & 0x03u, 0x00u);

    // Without a sample rate neither samples nor frames can be turned into seconds, so there is no
    // snapshot.
    builder.reset (0.0, 0.0);
    EXPECT_FALSE (builder.build (nothingButPpq, 24000).has_value());
    EXPECT_FALSE (builder.build (samplesOnly, 0).has_value());
}

TEST_F (TransportSnapshotBuilderTest, DerivesTheTempoFromTheQuarterNoteAdvance)
{
    EXPECT_FALSE (builder.build (secondsAndPpq (0.0, 0.0), 0).has_value()); // no tempo yet, but an anchor

    const auto s = builder.build (secondsAndPpq (1.0, 2.0), 0);
    ASSERT_TRUE (s.has_value());
    // 2 quarter notes in 1 s are 120 per minute. This works only because the refused first call
    // was still remembered.
    EXPECT_DOUBLE_EQ (s->bpm, 120.0);
    EXPECT_EQ (s->validFlags & 0x10u, 0x10u);
    EXPECT_EQ (s->hostFlags & 0x10u, 0u);
    // No time signature from the host: 4/4, valid but not from the host.
    EXPECT_EQ (s->timeSigNumerator, 4);
    EXPECT_EQ (s->timeSigDenominator, 4);
    EXPECT_EQ (s->validFlags & 0x20u, 0x20u);
    EXPECT_EQ (s->hostFlags & 0x20u, 0u);
}

TEST_F (TransportSnapshotBuilderTest, RefusesDerivedTempiAtOrBeyondTheLimits)
{
    auto first = fullPosition (0.0, 0.0, 0.0, 1, 100.0);
    ASSERT_TRUE (builder.build (first, 0).has_value());

    // 1/60 of a quarter in one second is exactly 1 BPM; 20 quarters in one second is 1200.
    for (const auto& position : { secondsAndPpq (1.0, 1.0 / 60.0), secondsAndPpq (2.0, 1.0 / 60.0 + 20.0) })
    {
        const auto s = builder.build (position, 0);
        ASSERT_TRUE (s.has_value());
        // Both limits are themselves refused, and the last known tempo of 100 stays in use.
        EXPECT_DOUBLE_EQ (s->bpm, 100.0);
    }
}

TEST_F (TransportSnapshotBuilderTest, CarriesThePositionOnFromThePreviousSnapshot)
{
    ASSERT_TRUE (builder.build (fullPosition (0.0, 0.0, 0.0, 1), 0).has_value());

    RawTransportPosition secondsOnly;
    secondsOnly.timeSeconds = 1.5;
    const auto s = builder.build (secondsOnly, 0);
    ASSERT_TRUE (s.has_value());
    // 1.5 s at the previous 120 BPM moves the position on by 3 quarter notes.
    EXPECT_DOUBLE_EQ (s->ppqPosition, 3.0);
    // Only the samples are missing; everything else was derived or carried over, and the host
    // itself gave just the seconds.
    EXPECT_EQ (s->validFlags, 0x7du);
    EXPECT_EQ (s->hostFlags, 0x01u);

    // Going back in time without a host position gives no snapshot.
    secondsOnly.timeSeconds = 0.5;
    EXPECT_FALSE (builder.build (secondsOnly, 0).has_value());
}

TEST_F (TransportSnapshotBuilderTest, ChecksHostBarStartsAgainstTheTimeSignature)
{
    auto s = builder.build (fullPosition (2.0, 4.0, 3.999999, 2), 0);
    ASSERT_TRUE (s.has_value());
    // A bar start slightly off the whole number is accepted and kept exactly as the host gave it.
    EXPECT_DOUBLE_EQ (s->ppqBarStart, 3.999999);

    ASSERT_TRUE (builder.build (fullPosition (2.1, 4.2, 4.0, 2), 0).has_value());
    s = builder.build (fullPosition (4.25, 8.5, 3.999999, 3), 0);
    ASSERT_TRUE (s.has_value());
    // The host's bar start lies 4.5 quarter notes back, more than a 4/4 bar can hold, so it is
    // replaced: the previous bar start at 4.0 plus one bar gives 8.0.
    EXPECT_DOUBLE_EQ (s->ppqBarStart, 8.0);
    EXPECT_EQ (s->validFlags & 0x08u, 0x08u);
    EXPECT_EQ (s->hostFlags & 0x08u, 0u);
}

TEST_F (TransportSnapshotBuilderTest, StartsANewSignatureWhereThePreviousBarEnds)
{
    auto first = fullPosition (8.0, 16.0, 16.0, 5);
    first.barCount.reset();
    first.ppqLastBarStart.reset();
    auto s = builder.build (first, 0);
    ASSERT_TRUE (s.has_value());
    // Without a bar count the number comes from the position: 16 quarter notes are four whole 4/4
    // bars, so this is bar 5.
    EXPECT_EQ (s->barNumber, 5);

    RawTransportPosition change;
    change.timeSeconds = 10.0;
    change.ppqPosition = 20.0;
    change.bpm = 120.0;
    change.timeSigNumerator = 3;
    change.timeSigDenominator = 4;
    s = builder.build (change, 0);
    ASSERT_TRUE (s.has_value());
    // The 4/4 bar that started at 16 ends at 20, and the 3/4 bars are counted from there.
    EXPECT_DOUBLE_EQ (s->ppqBarStart, 20.0);
    EXPECT_EQ (s->barNumber, 6);

    change.timeSeconds = 12.0;
    change.ppqPosition = 24.5;
    s = builder.build (change, 0);
    ASSERT_TRUE (s.has_value());
    // The bar lines now fall at 20, 23 and 26, so 24.5 lies in the bar from 23. Counting 3/4 bars
    // from zero would wrongly give 24.
    EXPECT_DOUBLE_EQ (s->ppqBarStart, 23.0);
    EXPECT_EQ (s->barNumber, 7);
}

TEST_F (TransportSnapshotBuilderTest, ShiftsTheHostBarCountOntoItsOwnNumbering)
{
    auto s = builder.build (fullPosition (0.0, 0.0, 0.0, 12), 0);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->barNumber, 1);

    s = builder.build (fullPosition (4.0, 8.0, 8.0, 14), 0);
    ASSERT_TRUE (s.has_value());
    // The first count fixed the shift at 12 − 1 = 11, so 14 becomes 3.
    EXPECT_EQ (s->barNumber, 3);
    EXPECT_EQ (s->hostFlags & 0x40u, 0x40u);

    // A count whose shifted value leaves the int32 range keeps the computed number.
    s = builder.build (fullPosition (6.0, 12.0, 12.0, std::numeric_limits<int64_t>::max()), 0);
    ASSERT_TRUE (s.has_value());
    // The number comes from the position instead: 12 / 4 + 1 = 4. It is valid but no longer marked
    // as the host's.
    EXPECT_EQ (s->barNumber, 4);
    EXPECT_EQ (s->validFlags & 0x40u, 0x40u);
    EXPECT_EQ (s->hostFlags & 0x40u, 0u);
}

TEST_F (TransportSnapshotBuilderTest, PositionsFarOutKeepTheBarNumberInRange)
{
    auto s = builder.build (fullPosition (0.0, 1e300, 1e300, std::numeric_limits<int64_t>::min()), 0);
    ASSERT_TRUE (s.has_value());
    // The position alone would give a bar number far beyond int32. It has to be limited before the
    // conversion, since casting a double that does not fit is undefined behaviour.
    EXPECT_EQ (s->barNumber, std::numeric_limits<int32_t>::max());

    s = builder.build (fullPosition (1.0, -1e300, -1e300, 0), 0);
    ASSERT_TRUE (s.has_value());
    // A position far before zero must still give a bar number of at least 1.
    EXPECT_GE (s->barNumber, 1);
}
