#pragma once

#include "analysis/constantq/BandWindow.h"
#include "analysis/constantq/ConstantQCoefficients.h"
#include "analysis/constantq/ConstantQParameters.h"
#include "analysis/constantq/MagnitudeGrid.h"

#include <cstdint>
#include <vector>

namespace lyrax
{
/** A constant-Q analyser: Gaussian band windows on a logarithmic frequency scale.

    Analysing fills a coefficient store from a signal; rendering writes the magnitudes
    of a range of bands into a grid of rows (one band each) by columns (one time step
    each, a power of two of samples). A band's magnitude is its complex coefficient's
    magnitude, resampled in time with Lanczos-2; a sine of amplitude A at a band's
    centre frequency gives A on that band, and falls off on the neighbouring bands as
    the windows do (the overlap on the next band, overlap^4 two bands away, …).

    Low bands are analysed from the signal halved in rate once per octave, so that every
    band costs about the same per coefficient and long windows need no long transforms.

    Immutable after construction: several threads may render with one analyser, each
    into its own grid. The FFTW plans it executes come from FftwPlanCache.
*/
class ConstantQAnalyser
{
public:
    explicit ConstantQAnalyser (const ConstantQParameters& analysisParameters);

    int getNumBands() const noexcept { return parameters.scale.getNumBands(); }

    /** Centre frequency of a band, fraction of the sample rate; 0 for the low-pass band. */
    double getBandFrequency (int band) const { return parameters.scale.getBandFrequency (band); }

    /** Fills `store` from samples 0 to count of the signal. */
    void analyse (const float* samples, int64_t count, ConstantQCoefficients& store) const;

    /** Writes the magnitudes of bands firstBand to firstBand + numBands - 1 into the grid
        rows from firstRow on, every column of each: grid column j is the time
        j · 2^timeStepLog2 samples. Bands outside the analyser's range and rows outside
        the grid are left out; the grid's other rows are not touched. */
    void render (const ConstantQCoefficients& store, int firstBand, int numBands, int timeStepLog2,
                 MagnitudeGrid& grid, int firstRow) const;

private:
    ConstantQParameters parameters;
    std::vector<BandWindow> windows;
    std::vector<int> bandLevels;
};
} // namespace lyrax
