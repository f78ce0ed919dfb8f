#include "analysis/constantq/LogFrequencyScale.h"

#include <gtest/gtest.h>

#include <cmath>

using lyrax::LogFrequencyScale;

namespace
{
constexpr double sampleRate = 48000.0;

double bandHz (const LogFrequencyScale& scale, int band)
{
    return scale.getBandFrequency (band) * sampleRate;
}
} // namespace

TEST (LogFrequencyScale, LaysThePianoRowsOutAt108BandsPerOctave)
{
    const LogFrequencyScale scale (108, 20.0 / sampleRate, 440.0 / sampleRate);

    EXPECT_EQ (scale.getReferenceBand(), 623);
    EXPECT_DOUBLE_EQ (bandHz (scale, 623), 440.0);
    EXPECT_NEAR (bandHz (scale, 268), 4294.86, 0.005);
    EXPECT_NEAR (bandHz (scale, 1059), 26.803, 0.0005);

    // Nine bands per semitone, each note's own frequency on the fifth of its nine rows:
    // band 272 is C8, band 1055 is A0.
    EXPECT_NEAR (bandHz (scale, 272), 4186.009, 0.001);
    EXPECT_NEAR (bandHz (scale, 1055), 27.5, 1e-9);
    EXPECT_NEAR (bandHz (scale, 614) / bandHz (scale, 623), std::exp2 (1.0 / 12.0), 1e-12);
}

TEST (LogFrequencyScale, NumbersBandsDownFromBelowNyquistToTheMinimumThenTheLowpassBand)
{
    struct Case
    {
        int bandsPerOctave;
        double rate;
        double reference;
    };
    for (const Case c : { Case { 108, 48000.0, 440.0 }, Case { 12, 44100.0, 440.0 }, Case { 48, 48000.0, 432.0 },
                          Case { 24, 16000.0, 440.0 } })
    {
        const LogFrequencyScale scale (c.bandsPerOctave, 20.0 / c.rate, c.reference / c.rate);
        const int lowpass = scale.getLowpassBand();
        SCOPED_TRACE (testing::Message() << c.bandsPerOctave << " bands per octave at " << c.rate << " Hz");

        EXPECT_EQ (scale.getNumBands(), lowpass + 1);
        EXPECT_EQ (scale.getBandFrequency (lowpass), 0.0);
        EXPECT_DOUBLE_EQ (scale.getBandFrequency (scale.getReferenceBand()), c.reference / c.rate);

        // Band 0 is the highest below half the rate: one step higher would reach it.
        EXPECT_LT (scale.getBandFrequency (0), 0.5);
        EXPECT_GE (scale.getBandFrequency (0) * std::exp2 (1.0 / c.bandsPerOctave), 0.5);

        // The lowest band-pass band is the last at or above the minimum.
        EXPECT_GE (scale.getBandFrequency (lowpass - 1), 20.0 / c.rate);
        EXPECT_LT (scale.getBandFrequency (lowpass - 1) / std::exp2 (1.0 / c.bandsPerOctave), 20.0 / c.rate);
    }
}
