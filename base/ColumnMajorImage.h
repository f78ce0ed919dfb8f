#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pixels of an ARGB software image stored column by column: the pixels of one
    column lie next to each other, top to bottom, and the columns follow one another.

    A picture that is drawn squeezed across, many columns to a screen pixel, reads only
    the few columns it shows this way, rather than a cache line of every row at every
    column it samples. Its bitmap data has a pixel stride of height × 4 bytes and a line
    stride of 4, which JUCE's software renderer, `Image::getPixelAt` / `setPixelAt`,
    `createCopy`, `getClippedImage`, conversion to RGB and the image writers honour, so
    the image draws and reads as any other with the same pixels. Two JUCE 7.0.5 paths
    take a line to be contiguous and must not be given such an image: conversion to a
    single-channel image, and clipping a graphics context to its alpha at a whole-pixel
    offset.

    JUCE's renderer works out a pixel's offset in an int: create() only makes images
    whose whole size fits an int (see fits()). Images derived by JUCE (converted,
    rescaled, copies of sub-images) are ordinary row-major software images; a copy of
    the whole image keeps this layout. Like any image, one thread writes it at a time. */
class ColumnMajorImage final : public juce::ImagePixelData
{
public:
    /** Whether an image of this size can have this layout: at least one pixel, and all its
        bytes addressable in an int. */
    static bool fits (int width, int height) noexcept;

    /** A new image of `width` × `height` ARGB pixels, transparent black when `clear` is
        set; a null image when the size does not fit(). Throws std::bad_alloc when the
        memory cannot be had. */
    static juce::Image create (int width, int height, bool clear);

    /** Whether the bitmap data describes pixels stored column by column (of this class
        or any other), its pixels further apart across than down. */
    static bool isColumnMajor (const juce::Image::BitmapData& pixels) noexcept;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;

private:
    ColumnMajorImage (int columns, int rows, bool clear);

    static constexpr int bytesPerPixel = 4;
    const int columnStride;
    juce::HeapBlock<juce::uint8, true> pixels; // throws std::bad_alloc when memory is short

    JUCE_LEAK_DETECTOR (ColumnMajorImage)
};
