#include "analysis/constantq/ConstantQAnalyser.h"

#include "analysis/constantq/ConstantQLevel.h"
#include "analysis/constantq/HalfbandDecimator.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lyrax
{
namespace
{
    // Signal handed to the levels at a time; small enough to stay in cache.
    constexpr int64_t chunkSize = 16384;

    std::vector<BandWindow> makeWindows (const ConstantQParameters& parameters)
    {
        jassert (parameters.overlap > 0.0 && parameters.overlap < 1.0);
        const auto& scale = parameters.scale;

        // A Gaussian of deviation σ has the gain `overlap` one band step, 1 / bandsPerOctave
        // octave, from its centre: exp (-step² / (2σ²)) = overlap.
        const double bandStep = 1.0 / scale.getBandsPerOctave();
        const double sigmaOctaves = bandStep / std::sqrt (-2.0 * std::log (parameters.overlap));

        std::vector<BandWindow> windows;
        for (int band = 0; band < scale.getLowpassBand(); ++band)
            windows.push_back (BandWindow::bandpass (scale.getBandFrequency (band), sigmaOctaves, parameters.maxError));

        // The low-pass band is flat up to one band step below the lowest band-pass band.
        const double lowestBandpass = scale.getLowpassBand() > 0 ? scale.getBandFrequency (scale.getLowpassBand() - 1)
                                                                 : scale.getMinimumFrequency() * std::exp2 (bandStep);
        windows.push_back (BandWindow::lowpass (lowestBandpass * std::exp2 (-bandStep), sigmaOctaves, parameters.maxError));
        return windows;
    }

    // The lowest octave level whose clean band holds the whole window.
    int getLevel (const BandWindow& window)
    {
        const double top = window.getHighestFrequency();
        if (top >= HalfbandDecimator::cleanBandTop)
            return 0;
        return static_cast<int> (std::floor (std::log2 (HalfbandDecimator::cleanBandTop / top)));
    }
} // namespace

ConstantQAnalyser::ConstantQAnalyser (const ConstantQParameters& analysisParameters)
    : parameters (analysisParameters),
      windows (makeWindows (analysisParameters))
{
    for (const auto& window : windows)
        bandLevels.push_back (getLevel (window));
}

void ConstantQAnalyser::analyse (const float* samples, int64_t count, ConstantQCoefficients& store) const
{
    jassert (count >= 0 && (samples != nullptr || count == 0));
    store.samples = samples;
    store.numSamples = count;
}

void ConstantQAnalyser::render (const ConstantQCoefficients& store, int firstBand, int numBands, int timeStepLog2,
                                MagnitudeGrid& grid, int firstRow) const
{
    const int64_t numColumns = grid.getNumColumns();
    if (numColumns == 0 || store.getNumSamples() == 0)
        return;

    std::vector<std::vector<ConstantQLevel::Band>> bandsByLevel;
    const int endBand = std::min (getNumBands(), firstBand + numBands);
    for (int band = std::max (0, firstBand); band < endBand; ++band)
    {
        const int row = firstRow + band - firstBand;
        if (row < 0 || row >= grid.getNumRows())
            continue;
        const auto level = static_cast<size_t> (bandLevels[static_cast<size_t> (band)]);
        if (bandsByLevel.size() <= level)
            bandsByLevel.resize (level + 1);
        bandsByLevel[level].push_back ({ windows[static_cast<size_t> (band)], grid.getRowStart (row), grid.getColumnStride() });
    }
    if (bandsByLevel.empty())
        return;

    // Where each level's signal may be non-zero, from the top down.
    const auto numLevels = bandsByLevel.size();
    std::vector<int64_t> begins { 0 }, ends { store.getNumSamples() };
    while (begins.size() < numLevels)
    {
        begins.push_back (HalfbandDecimator::outputBegin (begins.back()));
        ends.push_back (HalfbandDecimator::outputEnd (ends.back()));
    }

    // Built from the bottom up, so that each level knows the one below it.
    std::vector<std::unique_ptr<ConstantQLevel>> levels (numLevels);
    for (auto level = numLevels; level-- > 0;)
    {
        auto* child = level + 1 < numLevels ? levels[level + 1].get() : nullptr;
        levels[level] = std::make_unique<ConstantQLevel> (static_cast<int> (level), std::move (bandsByLevel[level]),
                                                          timeStepLog2, numColumns, begins[level], ends[level], child);
    }

    const float* samples = store.getSamples();
    for (int64_t start = 0; start < store.getNumSamples(); start += chunkSize)
        levels.front()->append (samples + start, std::min (chunkSize, store.getNumSamples() - start));
    levels.front()->finish();
}
} // namespace lyrax
