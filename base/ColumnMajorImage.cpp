/*
 * Backs a juce::Image with one heap block in which each column is contiguous. create() checks the
 * size before allocating, and JUCE then reaches the pixels through the swapped strides that
 * initialiseBitmapData() hands out. clone() keeps the layout, whereas createType() names the
 * ordinary software type.
 */
#include "base/ColumnMajorImage.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
size_t byteCount (int width, int height)
{
    return static_cast<size_t> (width) * static_cast<size_t> (height) * 4;
}
} // namespace

bool ColumnMajorImage::fits (int width, int height) noexcept
{
    // Multiplied in 64 bits because an int would overflow before the comparison: 30000 × 20000 × 4
    // is 2,400,000,000, over the limit of 2,147,483,647.
    return width > 0 && height > 0
           && static_cast<std::int64_t> (width) * height * bytesPerPixel <= std::numeric_limits<int>::max();
}

juce::Image ColumnMajorImage::create (int width, int height, bool clear)
{
    if (! fits (width, height))
        return {};
    return juce::Image (*new ColumnMajorImage (width, height, clear));
}

bool ColumnMajorImage::isColumnMajor (const juce::Image::BitmapData& pixels) noexcept
{
    // Row by row, a line holds a whole row of pixels; column by column, a pixel's
    // neighbour across is a whole column away.
    return pixels.pixelStride > pixels.lineStride;
}

ColumnMajorImage::ColumnMajorImage (int columns, int rows, bool clear)
    : juce::ImagePixelData (juce::Image::ARGB, columns, rows),
      columnStride (rows * bytesPerPixel)
{
    jassert (fits (columns, rows));
    pixels.allocate (byteCount (columns, rows), clear);
}

std::unique_ptr<juce::LowLevelGraphicsContext> ColumnMajorImage::createLowLevelContext()
{
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

void ColumnMajorImage::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                             juce::Image::BitmapData::ReadWriteMode mode)
{
    // With 100 rows columnStride is 400, so pixel (3, 5) starts at 3 × 400 + 5 × 4 = 1220.
    const auto offset = static_cast<size_t> (x) * static_cast<size_t> (columnStride) + static_cast<size_t> (y) * bytesPerPixel;
    bitmap.data = pixels + offset;
    // Counts the bytes left to the end of the whole block, not those of a requested area.
    bitmap.size = byteCount (width, height) - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = bytesPerPixel;
    bitmap.pixelStride = columnStride;

    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

juce::ImagePixelData::Ptr ColumnMajorImage::clone()
{
    // Left uncleared because the copy below overwrites every byte.
    auto* copy = new ColumnMajorImage (width, height, false);
    std::memcpy (copy->pixels, pixels, byteCount (width, height));
    return *copy;
}

std::unique_ptr<juce::ImageType> ColumnMajorImage::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}
