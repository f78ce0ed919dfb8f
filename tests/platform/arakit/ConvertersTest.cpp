// The tempo and bar-signature converters against hand-computed maps, and note names
// on the circle of fifths.

#include "platform/arakit/BarSignaturesConverter.h"
#include "platform/arakit/PitchInterpreter.h"
#include "platform/arakit/TempoConverter.h"

#include <gtest/gtest.h>

using namespace arakit;

// Builds converters from literal entries, queries them and compares the answers with values worked
// out by hand. Tempo entries are pairs of seconds and quarters; signature entries give numerator,
// denominator and start position in quarters. Most conversions are checked in both directions, so
// an error in one cannot hide behind its inverse. The tests share no state and can run in any
// order.
TEST (TempoConverter, InterpolatesBetweenEntriesAndExtrapolatesAlongTheNearestPair)
{
    // 120 BPM up to 4 s (8 quarters), then 90 BPM: 9 quarters in the next 6 s.
    const TempoConverter converter ({ { 0.0, 0.0 }, { 4.0, 8.0 }, { 10.0, 17.0 } });

    // One table serves both directions because quarters strictly increase with seconds. At 6 s the
    // second pair applies: 8 + 2 s * 1.5 quarters per second = 11.
    const struct
    {
        double seconds, quarters;
    } points[] = {
        { -1.0, -2.0 }, // before the first entry at its pair's 120 BPM
        { 0.0, 0.0 },
        { 2.0, 4.0 },
        { 4.0, 8.0 },
        { 6.0, 11.0 },
        { 10.0, 17.0 },
        { 12.0, 20.0 }, // after the last entry at its pair's 90 BPM
    };
    for (const auto& p : points)
    {
        EXPECT_DOUBLE_EQ (converter.getQuarterForTime (p.seconds), p.quarters) << p.seconds << " s";
        EXPECT_DOUBLE_EQ (converter.getTimeForQuarter (p.quarters), p.seconds) << p.quarters << " quarters";
    }
}

TEST (TempoConverter, RunsAt120BpmWithoutAPairOfEntries)
{
    // 120 BPM is 2 quarters per second, so 3 s give 6 quarters and 3 quarters take 1.5 s.
    const TempoConverter none ({});
    EXPECT_DOUBLE_EQ (none.getQuarterForTime (3.0), 6.0);
    EXPECT_DOUBLE_EQ (none.getTimeForQuarter (3.0), 1.5);

    // A single entry fixes a position but no tempo: 3 + (2 - 1) * 2 = 5 quarters.
    const TempoConverter single ({ { 1.0, 3.0 } });
    EXPECT_DOUBLE_EQ (single.getQuarterForTime (2.0), 5.0);
    EXPECT_DOUBLE_EQ (single.getTimeForQuarter (3.0), 1.0);
}

TEST (TempoConverter, SortsEntriesAndIgnoresThoseThatDoNotMoveForward)
{
    // Out of order, a second entry at 4 s and one that goes back in quarters.
    const TempoConverter converter ({ { 4.0, 8.0 }, { 0.0, 0.0 }, { 4.0, 9.0 }, { 5.0, 7.0 }, { 6.0, 12.0 } });
    // The entries left after sorting are (0, 0), (4, 8) and (6, 12), all on one line of 2 quarters
    // per second. Of the two entries at 4 s the first given wins; with the other one this would be
    // 9.
    EXPECT_DOUBLE_EQ (converter.getQuarterForTime (4.0), 8.0);
    EXPECT_DOUBLE_EQ (converter.getQuarterForTime (5.0), 10.0);
    EXPECT_DOUBLE_EQ (converter.getTimeForQuarter (10.0), 5.0);
}

TEST (BarSignaturesConverter, CountsBarsAcrossSignatureChanges)
{
    // 4/4 from 0 (bars 0 and 1), 3/4 from 8 (bars 2 and 3), 6/8 from 14 (bars of 3 quarters).
    const BarSignaturesConverter converter ({ { 4, 4, 0.0 }, { 3, 4, 8.0 }, { 6, 8, 14.0 } });

    // A quarter on a bar line belongs to the bar it opens. Before 0 the first signature runs on
    // backwards, so bar -1 covers -4 up to 0 and -4.01 is already in bar -2.
    const struct
    {
        double quarter;
        int bar;
    } bars[] = { { -4.01, -2 }, { -4.0, -1 }, { -1.0, -1 }, { 0.0, 0 }, { 3.99, 0 }, { 4.0, 1 }, { 8.0, 2 }, { 10.9, 2 }, { 11.0, 3 }, { 14.0, 4 }, { 16.9, 4 }, { 17.0, 5 }, { 20.0, 6 } };
    for (const auto& b : bars)
        EXPECT_EQ (converter.getBarIndexForQuarter (b.quarter), b.bar) << b.quarter;

    // The first element is the start of bar -1, hence the offset of one in the lookup.
    const double barStarts[] = { -4.0, 0.0, 4.0, 8.0, 11.0, 14.0, 17.0 };
    for (int bar = -1; bar <= 5; ++bar)
        EXPECT_DOUBLE_EQ (converter.getQuarterForBarIndex (bar), barStarts[bar + 1]) << "bar " << bar;

    EXPECT_EQ (converter.getBarSignatureForQuarter (-3.0).numerator, 4);
    EXPECT_EQ (converter.getBarSignatureForQuarter (13.9).numerator, 3);
    EXPECT_EQ (converter.getBarSignatureForQuarter (14.0).denominator, 8);
}

TEST (BarSignaturesConverter, CountsBeatsInEachDenominatorContinuously)
{
    const BarSignaturesConverter converter ({ { 4, 4, 0.0 }, { 3, 4, 8.0 }, { 6, 8, 14.0 } });

    // From 14 on a beat is an eighth, so each quarter adds two beats: 15.5 gives 14 + 1.5 * 2 =
    // 17. The count carries on from the 14 beats reached before the change.
    const struct
    {
        double quarter, beat;
    } beats[] = { { -2.0, -2.0 }, { 0.0, 0.0 }, { 8.0, 8.0 }, { 11.0, 11.0 }, { 14.0, 14.0 }, { 15.0, 16.0 }, { 15.5, 17.0 } };
    for (const auto& b : beats)
    {
        EXPECT_DOUBLE_EQ (converter.getBeatForQuarter (b.quarter), b.beat) << b.quarter;
        EXPECT_DOUBLE_EQ (converter.getQuarterForBeat (b.beat), b.quarter) << b.beat;
    }
}

TEST (BarSignaturesConverter, ASignatureInsideABarCutsItShort)
{
    // Bar 1 starts at 4 and would last until 8, but the 3/4 entry at 6 opens bar 2 there. Bar 3
    // then follows three quarters later, at 9.
    const BarSignaturesConverter converter ({ { 4, 4, 0.0 }, { 3, 4, 6.0 } });
    EXPECT_EQ (converter.getBarIndexForQuarter (5.0), 1);
    EXPECT_EQ (converter.getBarIndexForQuarter (6.0), 2);
    EXPECT_DOUBLE_EQ (converter.getQuarterForBarIndex (2), 6.0);
    EXPECT_DOUBLE_EQ (converter.getQuarterForBarIndex (3), 9.0);
}

TEST (BarSignaturesConverter, FallsBackTo44ForMissingOrUnusableSignatures)
{
    const BarSignaturesConverter none ({});
    EXPECT_EQ (none.getBarIndexForQuarter (9.0), 2);
    EXPECT_EQ (none.getBarSignatureForQuarter (0.0).denominator, 4);

    // A denominator of 0 counts as 4; of two signatures at one position the later counts.
    const BarSignaturesConverter odd ({ { 3, 0, 0.0 }, { 2, 4, 0.0 } });
    // With 2/4 in force bar 3 starts at 3 * 2 = 6; the 3/4 entry would have put it at 9.
    EXPECT_EQ (odd.getBarSignatureForQuarter (1.0).numerator, 2);
    EXPECT_DOUBLE_EQ (odd.getQuarterForBarIndex (3), 6.0);

    const BarSignaturesConverter zero ({ { 3, 0, 0.0 } });
    EXPECT_DOUBLE_EQ (zero.getQuarterForBarIndex (1), 3.0);
}

TEST (PitchInterpreter, NamesCircleOfFifthIndexes)
{
    // The index counts fifths upwards from C. Seven steps lead back to the same letter with one
    // more sharp or flat: 6 is F# and 13 is F##, -1 is F and -8 is Fb.
    const std::pair<int, const char*> names[] = {
        { 0, "C" },
        { 1, "G" },
        { 2, "D" },
        { 5, "B" },
        { 6, "F#" },
        { 7, "C#" },
        { 13, "F##" },
        { -1, "F" },
        { -2, "Bb" },
        { -6, "Gb" },
        { -7, "Cb" },
        { -8, "Fb" },
        { -9, "Bbb" },
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ (PitchInterpreter::getNoteNameForCircleOfFifthIndex (index), juce::String (name)) << index;
}
