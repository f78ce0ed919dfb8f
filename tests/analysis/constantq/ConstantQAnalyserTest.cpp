#include "analysis/constantq/ConstantQAnalyser.h"
#include "base/ColumnMajorImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lyrax;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int stepLog2 = 9; // 512 samples per column

ConstantQParameters pianoParameters()
{
    return { LogFrequencyScale (108, 20.0 / sampleRate, 440.0 / sampleRate), 0.7, 1e-5 };
}

std::vector<float> sine (double frequency, double amplitude, double seconds)
{
    std::vector<float> signal (static_cast<size_t> (seconds * sampleRate));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * frequency * static_cast<double> (i) / sampleRate));
    return signal;
}

enum class Layout
{
    rowByRow,
    columnByColumn
};

juce::Image makeImage (Layout layout, int columns, int rows)
{
    return layout == Layout::columnByColumn ? ColumnMajorImage::create (columns, rows, true)
                                            : juce::Image (juce::Image::ARGB, columns, rows, true, juce::SoftwareImageType());
}

// Renders bands firstBand to firstBand + numBands - 1 of a signal into a grid of rows by
// columns of 512 samples and gives the magnitudes back, row by row.
struct RenderedBands
{
    RenderedBands (const ConstantQAnalyser& analyser, const std::vector<float>& signal, int first, int numBands,
                   Layout layout = Layout::rowByRow)
        : firstBand (first),
          columns (static_cast<int> (signal.size() >> stepLog2)),
          image (makeImage (layout, columns, numBands))
    {
        ConstantQCoefficients store;
        analyser.analyse (signal.data(), static_cast<int64_t> (signal.size()), store);
        MagnitudeGrid grid (image);
        analyser.render (store, firstBand, numBands, stepLog2, grid, 0);
        for (int row = 0; row < numBands; ++row)
        {
            magnitudes.emplace_back();
            for (int column = 0; column < columns; ++column)
                magnitudes.back().push_back (grid.at (row, column));
        }
    }

    float at (int band, int column) const
    {
        return magnitudes[static_cast<size_t> (band - firstBand)][static_cast<size_t> (column)];
    }

    int firstBand;
    int columns;
    juce::Image image;
    std::vector<std::vector<float>> magnitudes;
};
} // namespace

// A sine at a band's centre shows its own amplitude on that band, in every column away
// from the ends (so across the boundaries of the blocks of every level), and falls off
// on the neighbouring bands as the windows overlap: 0.7 one band away, 0.7^4 two away.
TEST (ConstantQAnalyser, SineAtABandCentreGivesItsAmplitudeOnItsBandAcrossAllBlocks)
{
    const ConstantQAnalyser analyser (pianoParameters());
    const double amplitude = 0.4;
    for (const int band : { 268, 400, 623, 800, 1000, 1059 })
    {
        const double frequency = analyser.getBandFrequency (band) * sampleRate;
        SCOPED_TRACE (testing::Message() << "band " << band << " at " << frequency << " Hz");
        const RenderedBands rendered (analyser, sine (frequency, amplitude, 30.0), band - 2, 5);

        // A band's response takes about 120 periods of its frequency to settle (its
        // window is 1/108 octave wide), at both ends of the signal.
        const int settle = static_cast<int> (120.0 / frequency * sampleRate) / 512 + 2;
        for (int column = settle; column < rendered.columns - settle; ++column)
        {
            ASSERT_NEAR (rendered.at (band, column), amplitude, 2e-4 * amplitude) << "column " << column;
            ASSERT_NEAR (rendered.at (band - 1, column), 0.7 * amplitude, 1e-3 * amplitude);
            ASSERT_NEAR (rendered.at (band + 1, column), 0.7 * amplitude, 1e-3 * amplitude);
            ASSERT_NEAR (rendered.at (band - 2, column), std::pow (0.7, 4) * amplitude, 1e-3 * amplitude);
            ASSERT_NEAR (rendered.at (band + 2, column), std::pow (0.7, 4) * amplitude, 1e-3 * amplitude);
        }
    }
}

// A click is sharp in time on a high band and spread over many columns on a low one,
// and peaks where it happened on both.
TEST (ConstantQAnalyser, ClickIsSharpOnHighBandsAndSpreadOnLowBands)
{
    const ConstantQAnalyser analyser (pianoParameters());
    std::vector<float> signal (static_cast<size_t> (10 * sampleRate), 0.0f);
    const int clickColumn = 400;
    signal[static_cast<size_t> (clickColumn << stepLog2)] = 1.0f;

    const auto widthAtHalfPeak = [&] (int band) {
        const RenderedBands rendered (analyser, signal, band, 1);
        const auto& row = rendered.magnitudes.front();
        const auto peak = std::max_element (row.begin(), row.end());
        EXPECT_NEAR (static_cast<int> (peak - row.begin()), clickColumn, 1) << "band " << band;
        return std::count_if (row.begin(), row.end(), [&] (float m) { return m >= *peak / 2; });
    };

    EXPECT_LE (widthAtHalfPeak (268), 2);   // 4.3 kHz: a few milliseconds
    EXPECT_GE (widthAtHalfPeak (1000), 60); // 38 Hz: over half a second
}

// Each octave level is fed by halving the rate of the one above; loud high content must
// not fold down onto the low bands.
TEST (ConstantQAnalyser, HighFrequenciesDoNotAliasIntoLowBands)
{
    const ConstantQAnalyser analyser (pianoParameters());
    std::vector<float> signal (static_cast<size_t> (8 * sampleRate));
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        signal[i] = static_cast<float> (0.3 * std::sin (2 * M_PI * 11000.0 * t) + 0.3 * std::sin (2 * M_PI * 17321.0 * t)
                                        + 0.3 * std::sin (2 * M_PI * 6789.0 * t));
    }

    const int firstLowBand = 700; // about 350 Hz and below
    const RenderedBands rendered (analyser, signal, firstLowBand, 1059 - firstLowBand + 1);
    float loudest = 0.0f;
    for (const auto& row : rendered.magnitudes)
        for (int column = 100; column < rendered.columns - 100; ++column)
            loudest = std::max (loudest, row[static_cast<size_t> (column)]);
    EXPECT_LT (loudest, 1e-4f);
}

// The low-pass band holds what lies below the band-pass bands, a constant included,
// on both sides of 0 Hz.
TEST (ConstantQAnalyser, LowpassBandCarriesTheSignalBelowTheLowestBand)
{
    const ConstantQAnalyser analyser (pianoParameters());
    const int lowpass = analyser.getNumBands() - 1;
    EXPECT_EQ (analyser.getBandFrequency (lowpass), 0.0);

    std::vector<float> signal (static_cast<size_t> (60 * sampleRate), 0.25f);
    const RenderedBands rendered (analyser, signal, lowpass - 1, 2);
    const int middle = rendered.columns / 2;
    EXPECT_NEAR (rendered.at (lowpass, middle), 0.25f, 1e-3f);
    // The lowest band-pass band, at 20 Hz, sees nothing of it.
    EXPECT_LT (rendered.at (lowpass - 1, middle), 1e-4f);
}

TEST (ConstantQAnalyser, WritesTheSameMagnitudesIntoAnImageStoredColumnByColumn)
{
    // Bands of several octave levels, so that every level writes through the stride.
    const ConstantQAnalyser analyser (pianoParameters());
    auto signal = sine (440.0, 0.5, 2.0);
    const auto low = sine (55.0, 0.3, 2.0);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += low[i] + (i % 12000 == 0 ? 1.0f : 0.0f);

    const RenderedBands rows (analyser, signal, 500, 300, Layout::rowByRow);
    const RenderedBands columns (analyser, signal, 500, 300, Layout::columnByColumn);
    EXPECT_TRUE (rows.magnitudes == columns.magnitudes);
}

TEST (ConstantQAnalyser, LeavesRowsItIsNotAskedForAlone)
{
    for (const auto layout : { Layout::rowByRow, Layout::columnByColumn })
    {
        SCOPED_TRACE (layout == Layout::rowByRow ? "row by row" : "column by column");
        const ConstantQAnalyser analyser (pianoParameters());
        const auto signal = sine (440.0, 0.5, 2.0);
        ConstantQCoefficients store;
        analyser.analyse (signal.data(), static_cast<int64_t> (signal.size()), store);

        auto image = makeImage (layout, static_cast<int> (signal.size() >> stepLog2), 6);
        MagnitudeGrid grid (image);
        std::fill_n (grid.getCells(), grid.getNumCells(), -1.0f);

        // Rows 2 and 3 get bands 622 and 623; rows 4 and 5 would be bands past the last one.
        analyser.render (store, 622, 2, stepLog2, grid, 2);
        analyser.render (store, analyser.getNumBands(), 2, stepLog2, grid, 4);

        for (int row : { 0, 1, 4, 5 })
            EXPECT_EQ (grid.at (row, 50), -1.0f) << "row " << row;
        EXPECT_NEAR (grid.at (3, 50), 0.5f, 1e-3f);
        for (int column = 0; column < grid.getNumColumns(); ++column)
            ASSERT_GE (grid.at (2, column), 0.0f);
    }
}
