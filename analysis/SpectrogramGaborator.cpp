#include "analysis/SpectrogramGaborator.h"

#include "analysis/constantq/MagnitudeAlphaTable.h"
#include "base/ColumnMajorImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr double minimumFrequencyHz = 20.0;
constexpr double bandOverlap = 0.7;
constexpr double maximumError = 1e-5;
constexpr double noteReferenceHz = 440.0;

// At 48 kHz, 108 bands per octave and 440 Hz, band 268 lies at 4294.86 Hz (four bands
// above C8) and band 1059 at 26.803 Hz (four bands below A0): the 88 piano notes, nine
// rows each, every note's own frequency on the fifth of its rows.
constexpr int firstPianoBand = 268;
constexpr int endPianoBand = 1060;

lyrax::ConstantQParameters makeParameters (int bandsPerOctave, double referenceHz, double sampleRate)
{
    return { lyrax::LogFrequencyScale (bandsPerOctave, minimumFrequencyHz / sampleRate, referenceHz / sampleRate),
             bandOverlap, maximumError };
}

bool isUsable (const float* samples, int count, double sampleRate, int bandsPerOctave, int timeStep,
               double referenceFrequency, float shiftSemitones)
{
    return count >= 0 && (samples != nullptr || count == 0)
           && std::isfinite (sampleRate) && sampleRate > 0.0
           && bandsPerOctave >= 1 && timeStep >= 1
           && std::isfinite (referenceFrequency) && referenceFrequency > 0.0
           && std::isfinite (shiftSemitones);
}
} // namespace

SpectrogramGaborator::SpectrogramGaborator (const juce::String& layerName, juce::Colour colour)
    : SpectrogramBase (layerName, colour),
      parameters (makeParameters (12, noteReferenceHz, 44100.0))
{
    resetDefaultParams();
}

SpectrogramGaborator::SpectrogramGaborator (const SpectrogramGaborator& other)
    : SpectrogramBase (other),
      numSamplesAnalysed (other.numSamplesAnalysed),
      analysisSampleRate (other.analysisSampleRate),
      coefficientStores (other.coefficientStores),
      analyser (other.analyser),
      parameters (other.parameters),
      timeStepSamples (other.timeStepSamples),
      bandsPerOctaveCount (other.bandsPerOctaveCount),
      rowCount (other.rowCount),
      referenceFrequencyHz (other.referenceFrequencyHz),
      displayShiftSemitones (other.displayShiftSemitones)
{
}

SpectrogramGaborator::~SpectrogramGaborator() = default;

void SpectrogramGaborator::resetDefaultParams()
{
    timeStepSamples = 1024;
    bandsPerOctaveCount = 12;
    rowCount = 96;
    referenceFrequencyHz = noteReferenceHz;
    displayShiftSemitones = 0.0;
    parameters = makeParameters (bandsPerOctaveCount, referenceFrequencyHz, analysisSampleRate);
    coefficientStores.clear();
    analyser.reset();
}

void SpectrogramGaborator::ProcessAudio (const float* samples, int count, double sampleRate, int bandsPerOctave, int timeStep,
                                         double referenceFrequency, float shiftSemitones, juce::Colour colour)
{
    resetDefaultParams();

    if (! isUsable (samples, count, sampleRate, bandsPerOctave, timeStep, referenceFrequency, shiftSemitones))
    {
        jassertfalse;
        juce::Logger::writeToLog ("Spectrogram skipped: invalid analysis parameters.");
        dropImage();
        return;
    }

    SetBaseColor (colour);
    displayShiftSemitones = shiftSemitones;
    bandsPerOctaveCount = bandsPerOctave;
    timeStepSamples = timeStep;
    analysisSampleRate = sampleRate;
    referenceFrequencyHz = referenceFrequency;
    coefficientStores.clear();

    try
    {
        parameters = makeParameters (bandsPerOctave, referenceFrequency, sampleRate);
        analyser = std::make_shared<lyrax::ConstantQAnalyser> (parameters);

        // The row-to-note list is numbered against 440 Hz whatever reference the bands use.
        referenceFrequencyHz = noteReferenceHz;

        if (count == 0)
        {
            dropImage();
            return;
        }

        numSamplesAnalysed = count;
        auto store = std::make_shared<lyrax::ConstantQCoefficients>();
        analyser->analyse (samples, count, *store);
        coefficientStores.push_back (std::move (store));

        renderSpectrogramToImage (firstPianoBand, endPianoBand);
    }
    catch (const std::bad_alloc&)
    {
        juce::Logger::writeToLog ("Not enough memory for the spectrogram of " + GetName() + ".");
        magnitudeGrid.reset();
        dropImage();
        releaseAnalysis();
    }
}

void SpectrogramGaborator::renderSpectrogramToImage (int firstBand, int endBand)
{
    if (coefficientStores.empty() || analyser == nullptr)
        return;
    jassert (firstBand >= 0);

    // Power-of-two columns keep every band's coefficients on whole resampling phases.
    int timeStepLog2 = 0;
    while ((int64_t { 2 } << timeStepLog2) <= timeStepSamples)
        ++timeStepLog2;
    timeStepSamples = 1 << timeStepLog2;
    const int columns = numSamplesAnalysed >> timeStepLog2;

    int rows = analyser->getNumBands();
    if (endBand != -1)
        rows = std::min (rows, endBand - firstBand);

    // A shift by all rows or more leaves nothing to show either way.
    const auto bandsPerSemitone = bandsPerOctaveCount / 12.0;
    const auto shift = std::min (bandsPerSemitone * std::abs (displayShiftSemitones), static_cast<double> (std::max (rows, 0)));
    const int shiftBands = static_cast<int> (std::lround (shift));
    const int firstRenderedBand = displayShiftSemitones < 0.0 ? firstBand + shiftBands : firstBand;

    // A clip shorter than one time step has no column: it shows nothing rather than a
    // zero-width image.
    if (rows <= 0 || columns <= 0 || ! prepareImage (rows, columns))
    {
        dropImage();
        releaseAnalysis();
        return;
    }

    magnitudeGrid = std::make_unique<lyrax::MagnitudeGrid> (*image);

    // A positive shift moves the picture down: the top rows stay empty and the lowest
    // bands drop out.
    const int firstRow = displayShiftSemitones > 0.0 ? std::min (shiftBands, rows) : 0;
    const int bandsToRender = rows - firstRow;
    if (bandsToRender > 0)
        analyser->render (*coefficientStores.front(), firstRenderedBand, bandsToRender, timeStepLog2, *magnitudeGrid, firstRow);

    convertMagnitudesToPixels();
    computeMidiNotesPerBin (firstRenderedBand, rows);
    magnitudeGrid.reset();
    releaseAnalysis();
}

bool SpectrogramGaborator::prepareImage (int rows, int columns)
{
    if (image == nullptr || image->getWidth() != columns || image->getHeight() != rows)
    {
        // Stored column by column, a picture squeezed into a view reads only the columns
        // it shows. An image too large for that layout (over two hours of audio at the
        // usual settings) is stored row by row, where JUCE keeps the line stride in an int.
        juce::Image fresh;
        if (ColumnMajorImage::fits (columns, rows))
            fresh = ColumnMajorImage::create (columns, rows, true);
        else if (static_cast<int64_t> (columns) * static_cast<int64_t> (sizeof (juce::PixelARGB)) <= std::numeric_limits<int>::max())
            fresh = juce::Image (juce::Image::ARGB, columns, rows, true, juce::SoftwareImageType());
        else
        {
            juce::Logger::writeToLog ("Spectrogram of " + GetName() + " skipped: the clip is too long for one image.");
            return false;
        }
        if (juce::Image::BitmapData (fresh, juce::Image::BitmapData::readOnly).data == nullptr)
            throw std::bad_alloc();
        // Owners of the previous image keep it.
        image = std::make_shared<juce::Image> (std::move (fresh));
        return true;
    }

    // Zero bits are both a transparent pixel and a magnitude of 0: the grid starts cleared.
    const juce::Image::BitmapData pixels (*image, juce::Image::BitmapData::writeOnly);
    std::memset (pixels.data, 0, pixels.size);
    return true;
}

void SpectrogramGaborator::convertMagnitudesToPixels()
{
    const auto& grid = *magnitudeGrid;

    // Four running extremes each, so that the comparisons do not wait on one another.
    // Every magnitude is visited alike, so the grid is walked as one block whatever
    // its layout.
    std::array<float, 4> minima, maxima;
    minima.fill (std::numeric_limits<float>::max());
    maxima.fill (0.0f);
    const float* values = grid.getCells();
    const size_t cells = grid.getNumCells();
    size_t cell = 0;
    for (; cell + 4 <= cells; cell += 4)
    {
        for (size_t lane = 0; lane < 4; ++lane)
        {
            minima[lane] = std::min (minima[lane], values[cell + lane]);
            maxima[lane] = std::max (maxima[lane], values[cell + lane]);
        }
    }
    for (; cell < cells; ++cell)
    {
        minima[0] = std::min (minima[0], values[cell]);
        maxima[0] = std::max (maxima[0], values[cell]);
    }
    const lyrax::MagnitudeAlphaTable alphas (*std::min_element (minima.begin(), minima.end()),
                                             *std::max_element (maxima.begin(), maxima.end()));

    std::array<juce::uint32, 256> pixelForAlpha {};
    const auto colour = GetBaseColor();
    for (size_t alpha = 0; alpha < pixelForAlpha.size(); ++alpha)
        pixelForAlpha[alpha] = colour.withAlpha (static_cast<juce::uint8> (alpha)).getPixelARGB().getNativeARGB();

    // Each magnitude is read before its own four bytes are overwritten by its pixel.
    auto* bytes = reinterpret_cast<juce::uint8*> (grid.getCells());
    for (size_t i = 0; i < cells; ++i, bytes += sizeof (float))
    {
        float magnitude;
        std::memcpy (&magnitude, bytes, sizeof (magnitude));
        std::memcpy (bytes, &pixelForAlpha[static_cast<size_t> (alphas.lookUpAlpha (magnitude))], sizeof (juce::uint32));
    }
}

void SpectrogramGaborator::computeMidiNotesPerBin (int firstRenderedBand, int rows)
{
    const float log2Reference = std::log2 (static_cast<float> (referenceFrequencyHz));
    std::vector<int> notes (static_cast<size_t> (rows));
    for (int row = 0; row < rows; ++row)
    {
        const int band = firstRenderedBand + row;
        const double frequency = band < analyser->getNumBands() ? analyser->getBandFrequency (band) * analysisSampleRate : 0.0;

        // The low-pass band (0 Hz) and rows past the last band have no note; the
        // logarithm would be minus infinity there.
        notes[static_cast<size_t> (row)] = frequency > 0.0
                                               ? static_cast<int> (std::lround ((std::log2 (static_cast<float> (frequency)) - log2Reference) * 12.0f + 69.0f))
                                               : std::numeric_limits<int>::min();
    }
    setMidiNotesPerBin (std::move (notes));
}

void SpectrogramGaborator::dropImage()
{
    image.reset();
    setMidiNotesPerBin ({});
}

void SpectrogramGaborator::releaseAnalysis()
{
    coefficientStores.clear();
    analyser.reset();
}

int SpectrogramGaborator::GetNumberOfFrequencyBins() const
{
    return rowCount;
}

int SpectrogramGaborator::GetBinsPerNote() const
{
    return bandsPerOctaveCount / 12;
}

int SpectrogramGaborator::ConvertTimeInSecsToBin (double seconds) const
{
    return timeToColumn (seconds, analysisSampleRate, timeStepSamples);
}

double SpectrogramGaborator::GetBinDurationSecs() const
{
    return timeStepSamples / analysisSampleRate;
}
