#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lyrax
{
/** The band magnitudes of a spectrogram while it is rendered: rows (bands) by columns
    (time steps) of floats, held in the pixel memory of the ARGB image they become.

    An ARGB pixel and a float are both four bytes, so the image that will show the
    magnitudes stores them first and turns each one into its pixel in place; a long clip
    then never needs a second image-sized array. Lives only while one thread renders
    the image; the image must be ARGB and is written through while the grid exists.
*/
class MagnitudeGrid
{
public:
    explicit MagnitudeGrid (juce::Image& image);

    int getNumRows() const noexcept { return pixels.height; }
    int getNumColumns() const noexcept { return pixels.width; }

    float* getRow (int row) const noexcept
    {
        jassert (row >= 0 && row < pixels.height);
        return reinterpret_cast<float*> (pixels.getLinePointer (row));
    }

private:
    juce::Image::BitmapData pixels;
};
} // namespace lyrax
