/*
 * Turns a matrix of activations into a tinted picture whose opacity follows the values. SetMatrix
 * only stores the matrix and raises a flag; the rendering waits for GetImage, which clears the
 * flag through renderMatrixToImage. SetBaseColor renders at once, but only when a picture already
 * exists. The note list comes from the constructor's frequency layout instead of the matrix, so
 * computeMidiNotesPerBin can run before a matrix is set.
 */
#include "analysis/SpectrogramBlock2d.h"

#include <cmath>

SpectrogramBlock2d::SpectrogramBlock2d (const juce::String& layerName, juce::Colour colour,
                                        double baseFrequency, int numFrequencyRows, int hopSamples, double sampleRate)
    : SpectrogramBase (layerName, colour),
      baseFrequencyHz (baseFrequency),
      numRows (numFrequencyRows),
      hop (hopSamples),
      analysisSampleRate (sampleRate)
{
    jassert (hopSamples > 0 && sampleRate > 0.0);
    SetBaseColor (colour); // no matrix yet, so nothing is rendered
}

SpectrogramBlock2d::~SpectrogramBlock2d() = default;

void SpectrogramBlock2d::SetMatrix (std::shared_ptr<Block2d<float>> newMatrix)
{
    matrix = std::move (newMatrix);
    needsRendering = true;
}

void SpectrogramBlock2d::computeMidiNotesPerBin()
{
    jassert (binsPerNote > 0 && numRows % binsPerNote == 0); // one list entry per row needs whole notes

    // Rows are spaced 1 / binsPerNote semitone apart; with several bins per note the
    // note's own frequency sits on the middle row of its group.
    const double rowRatio = std::pow (2.0, 1.0 / (12.0 * binsPerNote));
    // With 3 bins per note this is 1, so a group's rows lie -1, 0 and +1 steps from the note; with
    // 1 bin it is 0.
    const int rowsBelowNote = binsPerNote / 2;
    // 12 · log2 (440) − 69: MIDI note = 12 · log2 (f) − this.
    constexpr float midiNoteOffset = 36.376312f;

    std::vector<int> notes (static_cast<size_t> (juce::jmax (0, numRows)));
    for (int entry = 0; entry < numRows; ++entry)
    {
        // Entries run from the top image row down, so entry 0 is the highest frequency. With a
        // 27.5 Hz base, 88 rows and one bin per note, entry 87 gives note 21 and entry 0 gives
        // note 108.
        const int rowFromBottom = numRows - 1 - entry;
        const auto frequency = static_cast<float> (baseFrequencyHz * std::pow (rowRatio, rowFromBottom - rowsBelowNote));
        notes[static_cast<size_t> (entry)] = static_cast<int> (std::lround (12.0f * std::log2 (frequency) - midiNoteOffset));
    }
    setMidiNotesPerBin (std::move (notes));
}

std::shared_ptr<juce::Image> SpectrogramBlock2d::GetImage()
{
    // The flag stays raised while there is no matrix, so one set later is still rendered.
    if (needsRendering && matrix != nullptr)
        renderMatrixToImage();
    return image;
}

void SpectrogramBlock2d::SetBaseColor (juce::Colour colour)
{
    // Must come first: the rendering reads the stored colour back through GetBaseColor.
    ViewableLayer::SetBaseColor (colour);
    if (image != nullptr && matrix != nullptr)
        renderMatrixToImage();
}

int SpectrogramBlock2d::GetNumberOfFrequencyBins() const
{
    return numRows;
}

int SpectrogramBlock2d::GetBinsPerNote() const
{
    return binsPerNote;
}

int SpectrogramBlock2d::ConvertTimeInSecsToBin (double seconds) const
{
    return timeToColumn (seconds, analysisSampleRate, hop);
}

double SpectrogramBlock2d::GetBinDurationSecs() const
{
    return hop / analysisSampleRate;
}

void SpectrogramBlock2d::renderMatrixToImage()
{
    // Cleared before the early return below, so an empty matrix is not tried again at every
    // GetImage call.
    needsRendering = false;

    const int rows = matrix->numRows;
    const int frames = matrix->numCols;
    // A matrix without rows or frames shows nothing rather than a zero-sized image.
    if (rows <= 0 || frames <= 0)
    {
        image.reset();
        return;
    }

    // The image starts cleared, which the skipped NaN cells rely on.
    auto rendered = std::make_shared<juce::Image> (juce::Image::ARGB, frames, rows, true, juce::SoftwareImageType());
    const auto colour = GetBaseColor();
    {
        const juce::Image::BitmapData pixels (*rendered, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < rows; ++row)
        {
            const float* values = matrix->getRow (row);
            const int imageRow = rows - 1 - row;
            for (int frame = 0; frame < frames; ++frame)
            {
                const float value = values[frame];
                if (std::isnan (value))
                    continue; // stays transparent

                // Squaring dims weak activations more than strong ones: 0.5 becomes 0.25, giving
                // alpha 64 instead of 128.
                const float clamped = juce::jlimit (0.0f, 1.0f, value);
                const float squared = clamped * clamped;
                const int alpha = squared <= 0.0f   ? 0
                                  : squared >= 1.0f ? 255
                                                    : static_cast<int> (std::lround (255.0f * squared));
                pixels.setPixelColour (frame, imageRow, colour.withAlpha (static_cast<juce::uint8> (alpha)));
            }
        }
    }
    image = std::move (rendered);
}
