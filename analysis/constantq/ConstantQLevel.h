#pragma once

#include "analysis/constantq/AlignedBuffer.h"
#include "analysis/constantq/BandWindow.h"
#include "analysis/constantq/FftwPlanCache.h"
#include "analysis/constantq/HalfbandDecimator.h"
#include "analysis/constantq/LanczosResampler.h"

#include <fftw3.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace lyrax
{
/** One octave level of a constant-Q rendering, streaming through its signal.

    Level ℓ sees the analysed signal at 1 / 2^ℓ of its sample rate and renders the bands
    that fit below HalfbandDecimator::cleanBandTop of that rate. It cuts its signal into
    overlapping blocks, transforms each block once, and for every band applies the
    band's window to the bins it covers and transforms those back with a small inverse
    FFT: the band's complex coefficients at a power-of-two spacing. Their magnitudes are
    resampled with Lanczos-2 onto the grid columns that the block owns, away from the
    block edges where the circular convolution wraps. Each level also halves its signal
    for the next level down.

    Samples arrive in order through append() and finish(); memory stays at a few blocks
    whatever the signal length. Built and driven by ConstantQAnalyser::render on one
    thread; levels of different renderings share nothing but FFTW plans.
*/
class ConstantQLevel
{
public:
    struct Band
    {
        BandWindow window;
        float* row;                  ///< the band's magnitude in the grid's first column
        std::ptrdiff_t columnStride; ///< floats from one column of the row to the next
    };

    /** @param level          octave level, 0 for the analysed sample rate
        @param bands          the bands this level renders; empty when it only passes
                              its signal down
        @param timeStepLog2   grid columns lie 2^timeStepLog2 analysed samples apart
        @param numColumns     grid columns; column j lies at analysed sample j · 2^timeStepLog2
        @param signalBegin    first sample (at this level's rate) that may be non-zero
        @param signalEnd      one past the last one
        @param child          the next level down, or null for the lowest level
    */
    ConstantQLevel (int level, std::vector<Band> bands, int timeStepLog2, int64_t numColumns,
                    int64_t signalBegin, int64_t signalEnd, ConstantQLevel* child);

    /** The next `count` samples of this level's signal, from signalBegin on; samples
        that are not finite count as 0. */
    void append (const float* samples, int64_t count);

    /** All samples have been appended: renders the remaining blocks and finishes the
        levels below. */
    void finish();

private:
    struct BandPlan
    {
        float* row;
        std::ptrdiff_t columnStride;
        int firstBin;               // may be negative for the low-pass band
        std::vector<float> weights; // window × normalisation, one per bin
        int fftSize;
        fftwf_plan inversePlan;
        int spacingLog2; // level samples between coefficients
        const LanczosResampler* resampler;
    };

    bool chooseBlockSize (int blockSizeLog2, const std::vector<Band>& bands);
    void makeBandPlans (const std::vector<Band>& bands);
    const LanczosResampler& getResampler (int ratioLog2);

    int64_t getAvailableEnd() const noexcept { return bufferStart + static_cast<int64_t> (buffer.size()); }
    int64_t getBlockStart (int64_t block) const noexcept { return block * hop - frontMargin; }

    void processAvailable();
    void processBlock (int64_t block);
    void renderBand (BandPlan& band, int64_t blockStart, int64_t firstColumn, int count);
    void passSignalDown();
    void discardUsedSamples();

    const int level;
    const int timeStepLog2;
    const int64_t numColumns;
    const int64_t signalBegin;
    const int64_t signalEnd;

    // Block geometry, in samples of this level: blocks of blockSize start hop apart,
    // block b at b · hop - frontMargin, and own the grid columns in [b · hop, (b + 1) · hop).
    int blockSize = 0;
    int64_t hop = 0;
    int64_t frontMargin = 0;
    int64_t numBlocks = 0;
    int64_t nextBlock = 0;

    std::shared_ptr<FftwPlanCache> planCache = FftwPlanCache::acquire(); // keeps the plans below
    std::vector<BandPlan> bandPlans;
    std::map<int, LanczosResampler> resamplers;
    fftwf_plan forwardPlan = nullptr;
    AlignedBuffer<float> blockSamples;
    AlignedBuffer<std::complex<float>> spectrum;
    AlignedBuffer<std::complex<float>> bandBins;
    AlignedBuffer<std::complex<float>> coefficients;
    std::vector<float> magnitudes;
    std::vector<float> columnValues; // one band's columns of a block before they go to the grid

    // This level's signal from bufferStart on.
    std::vector<float> buffer;
    int64_t bufferStart = 0;

    ConstantQLevel* child;
    HalfbandDecimator decimator;
    int64_t childBegin = 0;
    int64_t childEnd = 0;
    int64_t childNext = 0;
    std::vector<float> childSamples;
};
} // namespace lyrax
