#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace lyrax
{
/** The band magnitudes of a spectrogram while it is rendered: rows (bands) by columns
    (time steps) of floats, held in the pixel memory of the ARGB image they become.

    An ARGB pixel and a float are both four bytes, so the image that will show the
    magnitudes stores them first and turns each one into its pixel in place; a long clip
    then never needs a second image-sized array. The image may be stored row by row or
    column by column: a row's magnitudes lie getColumnStride() floats apart, and all of
    them together fill one block of getNumCells() floats. Lives only while one thread
    renders the image; the image must be ARGB, without padding between its lines or
    columns, and is written through while the grid exists.
*/
class MagnitudeGrid
{
public:
    explicit MagnitudeGrid (juce::Image& image);

    int getNumRows() const noexcept { return pixels.height; }
    int getNumColumns() const noexcept { return pixels.width; }

    /** The magnitude of a row's first column; the next column's is getColumnStride()
        floats further on. */
    float* getRowStart (int row) const noexcept
    {
        jassert (row >= 0 && row < pixels.height);
        return reinterpret_cast<float*> (pixels.getLinePointer (row));
    }

    /** Floats from one column of a row to the next: 1 when the image is stored row by
        row, the number of rows when it is stored column by column. */
    std::ptrdiff_t getColumnStride() const noexcept { return pixels.pixelStride / static_cast<int> (sizeof (float)); }

    float& at (int row, int column) const noexcept
    {
        jassert (column >= 0 && column < pixels.width);
        return getRowStart (row)[column * getColumnStride()];
    }

    /** Every magnitude as one block, in the image's order; for work that visits each
        one alike. */
    float* getCells() const noexcept { return reinterpret_cast<float*> (pixels.data); }
    size_t getNumCells() const noexcept { return static_cast<size_t> (pixels.width) * static_cast<size_t> (pixels.height); }

private:
    juce::Image::BitmapData pixels;
};
} // namespace lyrax
