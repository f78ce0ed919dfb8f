#include "analysis/constantq/ConstantQLevel.h"

#include "analysis/constantq/FftwPlanCache.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lyrax
{
namespace
{
    // Blocks overlap by their margins; a block size is taken once at least this share of
    // every block is its own, so little is transformed twice.
    constexpr double minimumOwnedShare = 0.75;
    constexpr int smallestBlockSizeLog2 = 8;
    constexpr int largestBlockSizeLog2 = 24;

    int64_t floorDiv (int64_t a, int64_t b) noexcept
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    int64_t ceilDiv (int64_t a, int64_t b) noexcept
    {
        return -floorDiv (-a, b);
    }

    int nextPowerOfTwoLog2 (int64_t value) noexcept
    {
        int log2 = 0;
        while ((int64_t { 1 } << log2) < value)
            ++log2;
        return log2;
    }

    struct BinRange
    {
        int first;
        int last;
    };

    // The FFT bins a band's window covers in a block of blockSize samples at `level`.
    BinRange getBins (const BandWindow& window, int blockSize, int level)
    {
        const double binsPerUnit = std::ldexp (static_cast<double> (blockSize), level);
        const int nyquistBin = blockSize / 2;
        if (window.isLowpass())
        {
            // Mirrored around 0 Hz; the Nyquist bin is left out so no bin is taken twice.
            const int last = static_cast<int> (std::min<double> (nyquistBin - 1, std::floor (window.getHighestFrequency() * binsPerUnit)));
            return { -last, last };
        }
        const int first = static_cast<int> (std::max (1.0, std::ceil (window.getLowestFrequency() * binsPerUnit)));
        const int last = static_cast<int> (std::min<double> (nyquistBin, std::floor (window.getHighestFrequency() * binsPerUnit)));
        return { first, std::max (first, last) };
    }
} // namespace

ConstantQLevel::ConstantQLevel (int levelIndex, std::vector<Band> bands, int stepLog2, int64_t columns,
                                int64_t begin, int64_t end, ConstantQLevel* childLevel)
    : level (levelIndex),
      timeStepLog2 (stepLog2),
      numColumns (columns),
      signalBegin (begin),
      signalEnd (end),
      child (childLevel)
{
    if (child != nullptr)
    {
        childBegin = HalfbandDecimator::outputBegin (signalBegin);
        childEnd = HalfbandDecimator::outputEnd (signalEnd);
        childNext = childBegin;
    }

    if (! bands.empty() && numColumns > 0)
    {
        bool found = false;
        for (int sizeLog2 = smallestBlockSizeLog2; sizeLog2 <= largestBlockSizeLog2 && ! found; ++sizeLog2)
            found = chooseBlockSize (sizeLog2, bands);

        if (found)
        {
            makeBandPlans (bands);
            const int64_t lastColumnTime = (numColumns - 1) << timeStepLog2;
            numBlocks = lastColumnTime / (hop << level) + 1;
        }
        else
        {
            jassertfalse; // bands this narrow would need blocks beyond any sensible size
            juce::Logger::writeToLog ("Constant-Q bands too narrow to analyse; their rows stay empty.");
        }
    }

    // Everything before the signal is silence; keep enough of it for the first block
    // and for the first sample passed down.
    int64_t origin = signalBegin;
    if (numBlocks > 0)
        origin = std::min (origin, getBlockStart (0));
    if (child != nullptr)
        origin = std::min (origin, 2 * childBegin - HalfbandDecimator::reach);
    bufferStart = origin;
    buffer.assign (static_cast<size_t> (signalBegin - origin), 0.0f);
}

bool ConstantQLevel::chooseBlockSize (int blockSizeLog2, const std::vector<Band>& bands)
{
    const int size = 1 << blockSizeLog2;
    int64_t largestSpacing = 1;
    int64_t resamplerReach = 0;
    int64_t impulseReach = 0;

    for (const auto& band : bands)
    {
        const auto bins = getBins (band.window, size, level);
        const int fftSizeLog2 = nextPowerOfTwoLog2 (bins.last - bins.first + 1);
        if (fftSizeLog2 > blockSizeLog2)
            return false;

        const int64_t spacing = int64_t { 1 } << (blockSizeLog2 - fftSizeLog2);
        const int ratioLog2 = timeStepLog2 - (blockSizeLog2 - fftSizeLog2 + level);
        largestSpacing = std::max (largestSpacing, spacing);
        resamplerReach = std::max (resamplerReach, LanczosResampler::getReach (ratioLog2) * spacing);
        impulseReach = std::max (impulseReach, static_cast<int64_t> (std::ceil (std::ldexp (band.window.getImpulseHalfLength(), -level))));
    }

    // Every coefficient a column reads must lie where the block's circular convolution
    // equals the linear one, impulseReach from either end. Block starts stay multiples
    // of every band's coefficient spacing so that coefficients fall on grid positions.
    const int64_t margin = ceilDiv (impulseReach + resamplerReach, largestSpacing) * largestSpacing;
    const int64_t owned = floorDiv (size - 2 * margin, largestSpacing) * largestSpacing;
    if (owned < static_cast<int64_t> (minimumOwnedShare * size))
        return false;

    blockSize = size;
    frontMargin = margin;
    hop = owned;
    return true;
}

void ConstantQLevel::makeBandPlans (const std::vector<Band>& bands)
{
    const int blockSizeLog2 = nextPowerOfTwoLog2 (blockSize);
    int largestFftSize = 1;

    for (const auto& band : bands)
    {
        const auto bins = getBins (band.window, blockSize, level);
        const int fftSizeLog2 = nextPowerOfTwoLog2 (bins.last - bins.first + 1);
        const int spacingLog2 = blockSizeLog2 - fftSizeLog2;

        // A sine of amplitude A at the centre of a band-pass window has bins of A · N / 2
        // on the positive side; the low-pass window also takes the negative side.
        const double normalisation = (band.window.isLowpass() ? 1.0 : 2.0) / blockSize;
        const double frequencyPerBin = std::ldexp (1.0 / blockSize, -level);

        BandPlan plan;
        plan.row = band.row;
        plan.columnStride = band.columnStride;
        plan.firstBin = bins.first;
        for (int bin = bins.first; bin <= bins.last; ++bin)
            plan.weights.push_back (static_cast<float> (band.window.gain (bin * frequencyPerBin) * normalisation));
        plan.fftSize = 1 << fftSizeLog2;
        plan.inversePlan = planCache->getComplexInverse (plan.fftSize);
        plan.spacingLog2 = spacingLog2;
        plan.resampler = &getResampler (timeStepLog2 - (spacingLog2 + level));
        bandPlans.push_back (std::move (plan));
        largestFftSize = std::max (largestFftSize, 1 << fftSizeLog2);
    }

    forwardPlan = planCache->getRealForward (blockSize);
    blockSamples = AlignedBuffer<float> (static_cast<size_t> (blockSize));
    spectrum = AlignedBuffer<std::complex<float>> (static_cast<size_t> (blockSize / 2 + 1));
    bandBins = AlignedBuffer<std::complex<float>> (static_cast<size_t> (largestFftSize));
    coefficients = AlignedBuffer<std::complex<float>> (static_cast<size_t> (largestFftSize));
    magnitudes.resize (static_cast<size_t> (largestFftSize));
}

const LanczosResampler& ConstantQLevel::getResampler (int ratioLog2)
{
    auto found = resamplers.find (ratioLog2);
    if (found == resamplers.end())
        found = resamplers.emplace (ratioLog2, LanczosResampler (ratioLog2)).first;
    return found->second;
}

void ConstantQLevel::append (const float* samples, int64_t count)
{
    // A sample that is not a number, or infinite, would spoil every band of every block
    // it reaches, down to whole octaves of the clip: it counts as silence instead.
    // (x - x is 0 exactly for finite x, and not a number otherwise; no branch per sample.)
    const auto oldSize = buffer.size();
    buffer.resize (oldSize + static_cast<size_t> (count));
    float* destination = buffer.data() + oldSize;
    for (int64_t i = 0; i < count; ++i)
        destination[i] = samples[i] - samples[i] == 0.0f ? samples[i] : 0.0f;

    processAvailable();
}

void ConstantQLevel::finish()
{
    int64_t neededEnd = signalEnd;
    if (numBlocks > 0)
        neededEnd = std::max (neededEnd, getBlockStart (numBlocks - 1) + blockSize);
    if (child != nullptr)
        neededEnd = std::max (neededEnd, 2 * (childEnd - 1) + HalfbandDecimator::reach + 1);

    if (getAvailableEnd() < neededEnd)
    {
        const std::vector<float> silence (static_cast<size_t> (neededEnd - getAvailableEnd()), 0.0f);
        append (silence.data(), static_cast<int64_t> (silence.size()));
    }
    jassert (nextBlock == numBlocks && childNext == childEnd);

    if (child != nullptr)
        child->finish();
}

void ConstantQLevel::processAvailable()
{
    while (nextBlock < numBlocks && getBlockStart (nextBlock) + blockSize <= getAvailableEnd())
        processBlock (nextBlock++);

    passSignalDown();
    discardUsedSamples();
}

void ConstantQLevel::processBlock (int64_t block)
{
    const int64_t blockStart = getBlockStart (block);
    std::copy_n (buffer.data() + (blockStart - bufferStart), blockSize, blockSamples.get());
    fftwf_execute_dft_r2c (forwardPlan, blockSamples.get(), reinterpret_cast<fftwf_complex*> (spectrum.get()));

    // The block owns the columns whose times fall in [block · hop, (block + 1) · hop).
    const int64_t stepSamples = int64_t { 1 } << timeStepLog2;
    const int64_t firstColumn = ceilDiv ((block * hop) << level, stepSamples);
    const int64_t endColumn = std::min (numColumns, ceilDiv (((block + 1) * hop) << level, stepSamples));
    if (endColumn <= firstColumn)
        return;

    for (auto& band : bandPlans)
        renderBand (band, blockStart, firstColumn, static_cast<int> (endColumn - firstColumn));
}

void ConstantQLevel::renderBand (BandPlan& band, int64_t blockStart, int64_t firstColumn, int count)
{
    // Move the window's bins into the small inverse transform, wrapping them modulo its
    // size; its outputs are then the band's coefficients at blockStart + m · spacing.
    const int fftSize = band.fftSize;
    auto* bins = bandBins.get();
    const auto* bandSpectrum = spectrum.get();
    const int numWeights = static_cast<int> (band.weights.size());
    for (int i = 0; i < numWeights; ++i)
    {
        const int bin = band.firstBin + i;
        const auto value = bin >= 0 ? bandSpectrum[bin] : std::conj (bandSpectrum[-bin]);
        bins[bin & (fftSize - 1)] = value * band.weights[static_cast<size_t> (i)];
    }

    // The positions the window does not cover, cyclically after the ones it does.
    const int firstUncovered = (band.firstBin + numWeights) & (fftSize - 1);
    const int numUncovered = fftSize - numWeights;
    const int untilWrap = std::min (numUncovered, fftSize - firstUncovered);
    std::fill_n (bins + firstUncovered, untilWrap, std::complex<float> {});
    std::fill_n (bins, numUncovered - untilWrap, std::complex<float> {});

    auto* bandCoefficients = coefficients.get();
    fftwf_execute_dft (band.inversePlan, reinterpret_cast<fftwf_complex*> (bins), reinterpret_cast<fftwf_complex*> (bandCoefficients));

    // Resampler positions count coefficients when decimating and grid columns when
    // interpolating, from the block start.
    const int unitLog2 = std::min (band.spacingLog2 + level, timeStepLog2);
    const int64_t offset = (firstColumn << timeStepLog2) - blockStart * (int64_t { 1 } << level);
    jassert (offset >= 0 && (offset & ((int64_t { 1 } << unitLog2) - 1)) == 0);
    const int64_t firstPosition = offset >> unitLog2;

    const auto firstInput = band.resampler->getFirstInput (firstPosition);
    const auto lastInput = band.resampler->getLastInput (firstPosition, count);
    jassert (firstInput >= 0 && lastInput < fftSize);
    float* bandMagnitudes = magnitudes.data();
    for (auto m = firstInput; m <= lastInput; ++m)
    {
        const float re = bandCoefficients[m].real(), im = bandCoefficients[m].imag();
        bandMagnitudes[m] = std::sqrt (re * re + im * im);
    }

    if (columnValues.size() < static_cast<size_t> (count))
        columnValues.resize (static_cast<size_t> (count));
    float* values = columnValues.data();
    band.resampler->resample (bandMagnitudes, firstPosition, values, count);
    // The kernel's negative lobes can undershoot next to a sudden rise, but magnitudes
    // are never negative; and one that overflowed (a signal of absurd size) must not
    // reach the image as infinity or NaN.
    const auto stride = band.columnStride;
    float* out = band.row + firstColumn * stride;
    for (int i = 0; i < count; ++i, out += stride)
        *out = values[i] > 0.0f ? std::min (values[i], std::numeric_limits<float>::max()) : 0.0f;
}

void ConstantQLevel::passSignalDown()
{
    if (child == nullptr)
        return;

    // Child sample n reads this level's samples 2n - reach to 2n + reach.
    const int64_t end = std::min (childEnd, floorDiv (getAvailableEnd() - 1 - HalfbandDecimator::reach, 2) + 1);
    if (end <= childNext)
        return;

    const auto count = end - childNext;
    childSamples.resize (static_cast<size_t> (count));
    decimator.process (buffer.data() + (2 * childNext - bufferStart), childSamples.data(), count);
    childNext = end;
    child->append (childSamples.data(), count);
}

void ConstantQLevel::discardUsedSamples()
{
    int64_t keepFrom = getAvailableEnd();
    if (nextBlock < numBlocks)
        keepFrom = std::min (keepFrom, getBlockStart (nextBlock));
    if (child != nullptr && childNext < childEnd)
        keepFrom = std::min (keepFrom, 2 * childNext - HalfbandDecimator::reach);

    // Dropping from the front moves what is kept, so wait until most of it can go.
    const int64_t drop = keepFrom - bufferStart;
    if (drop > 0 && drop >= static_cast<int64_t> (buffer.size()) / 2)
    {
        buffer.erase (buffer.begin(), buffer.begin() + drop);
        bufferStart = keepFrom;
    }
}
} // namespace lyrax
