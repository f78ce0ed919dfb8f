/*
 * Holds the fill to the renderer's output, pixel for pixel. Each test draws a noise image with
 * juce::Graphics onto a gradient background, draws the same image with ScaledImageFill onto an
 * equal background, and counts the pixels that differ; the count must be 0. The source is stored
 * in each of the layouts, so the separate read paths answer to one reference. The last test covers
 * the inputs the fill turns down, where it must return false and leave the destination as it was.
 */
#include "base/ScaledImageFill.h"

#include "base/ColumnMajorImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** Premultiplied pixels of every kind: transparent, opaque and translucent, changing from
    pixel to pixel so that a wrong column or row shows; the first is opaque, so that an
    image of one pixel shows too. */
juce::Image noise (int width, int height, int seed)
{
    // Created without clearing, as the loop below writes each pixel.
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Kind 0 is transparent and kind 1 opaque, a quarter of the pixels each on average;
            // kinds 2 and 3 take a random alpha.
            const auto kind = x + y == 0 ? 1 : random.nextInt (4);
            const auto alpha = static_cast<juce::uint8> (kind == 0 ? 0 : kind == 1 ? 255
                                                                                   : random.nextInt (256));
            // A premultiplied channel may not exceed its alpha. nextInt (alpha + 1) gives 0 to
            // alpha, so a transparent pixel gets 0 in each channel.
            auto channel = [&] { return static_cast<juce::uint8> (random.nextInt (alpha + 1)); };
            // Drawn in separate statements because C++ leaves the evaluation order of arguments
            // open; inside the setARGB call the random values could land in different channels
            // from one compiler to another.
            const auto r = channel();
            const auto g = channel();
            const auto b = channel();
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->setARGB (alpha, r, g, b);
        }
    return image;
}

/** The same pixels stored column by column. */
juce::Image columnByColumn (const juce::Image& rows)
{
    auto columns = ColumnMajorImage::create (rows.getWidth(), rows.getHeight(), false);
    const juce::Image::BitmapData from (rows, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (columns, juce::Image::BitmapData::writeOnly);
    // Copied one pixel at a time, since neighbours in a row are not adjacent in the column layout
    // and a whole row cannot be moved at once.
    for (int y = 0; y < rows.getHeight(); ++y)
        for (int x = 0; x < rows.getWidth(); ++x)
            std::memcpy (to.getPixelPointer (x, y), from.getPixelPointer (x, y), sizeof (juce::PixelARGB));
    return columns;
}

/** The source of a test in both layouts: the fill reads each with its own path. */
struct Layout
{
    const char* name;
    juce::Image (*store) (const juce::Image&);
    bool wideVectors = true; ///< whether the fill may use AVX2 where the processor has it
};

// The last entry stores its pixels like the one before it but forbids wide vectors, so that a
// processor with AVX2 runs the narrower path too.
const Layout layouts[] {
    { "row by row", [] (const juce::Image& rows) { return rows; } },
    { "column by column", columnByColumn },
    { "column by column, SSE only", columnByColumn, false },
};

// Gives the same gradient for the same size, so images drawn separately can be compared. The
// colour changes across the area, so blending with the wrong destination pixel can show.
juce::Image background (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xffc0a080),
                                             static_cast<float> (width), static_cast<float> (height), false));
    g.fillAll();
    return image;
}

// Counts the pixels whose bytes differ in any way. Both images must have the same size and format,
// because the loop bounds and the number of bytes compared come from a alone.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (pa.getPixelPointer (x, y), pb.getPixelPointer (x, y), static_cast<size_t> (pa.pixelStride)) != 0)
                ++count;
    return count;
}

// One placement of a source image: scaled by scaleX and scaleY, moved by x and y, then scaled as a
// whole by pixelScale.
struct Case
{
    const char* name;
    int sourceWidth;
    int sourceHeight;
    float scaleX;
    float scaleY;
    float x;
    float y;
    juce::Rectangle<int> clip; ///< in the Graphics' own units; empty for the whole destination
    float pixelScale;
    bool shows = true; ///< whether the image covers any of the clip
};

constexpr int destinationWidth = 160;
constexpr int destinationHeight = 96;
} // namespace

TEST (ScaledImageFill, GivesTheRenderersPixelsForEveryScaleAndOffset)
{
    const Case cases[] {
        { "27 columns to a pixel, rows stretched", 3000, 40, 1.0f / 27.0f, 2.37f, 3.37f, 1.6f, {}, 1.0f },
        { "down-scaled both ways", 700, 500, 0.21f, 0.173f, -2.25f, 4.75f, {}, 1.0f },
        { "many rows squeezed down", 30, 3000, 3.1f, 0.03f, 2.2f, 1.4f, {}, 1.0f },
        { "up-scaled past every edge", 30, 20, 7.3f, 5.1f, -4.6f, -3.25f, {}, 1.0f },
        { "up-scaled inside, fractional offsets", 17, 11, 3.61f, 2.9f, 20.3f, 10.71f, {}, 1.0f },
        { "whole-number scales, whole offsets", 40, 30, 2.0f, 3.0f, 10.0f, 5.0f, {}, 1.0f },
        { "close to one but resampled", 150, 90, 1.01f, 0.99f, 0.4f, 0.6f, {}, 1.0f },
        { "one column and one row", 1, 1, 40.0f, 30.0f, 7.5f, 9.25f, {}, 1.0f },
        { "one row", 200, 1, 0.5f, 40.0f, 12.0f, 20.5f, {}, 1.0f },
        { "clipped to a rectangle", 600, 300, 0.31f, 0.41f, 2.7f, -5.2f, { 13, 7, 51, 33 }, 1.0f },
        { "clip beside the image", 60, 40, 1.5f, 1.5f, 0.0f, 0.0f, { 120, 0, 30, 90 }, 1.0f, false },
        { "pixel scale 2, down-scaled", 3000, 60, 1.0f / 27.0f, 0.75f, 1.3f, 2.2f, {}, 2.0f },
        { "pixel scale 2, up-scaled and clipped", 20, 10, 3.3f, 4.1f, 2.55f, 1.15f, { 5, 3, 40, 30 }, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The seed follows from the size, so a failing case fails with the same pixels each time:
        // 700 by 500 gives 700 * 31 + 500 + 1 = 22201.
        const auto rows = noise (c.sourceWidth, c.sourceHeight, c.sourceWidth * 31 + c.sourceHeight + 1);
        // The offset comes after the scale and is not scaled itself: with scale 0.21 and offset
        // -2.25, source x 100 lands at 21 - 2.25 = 18.75.
        const auto transform = juce::AffineTransform::scale (c.scaleX, c.scaleY).translated (c.x, c.y);

        // The renderer's pixels from the image stored row by row.
        auto expected = background (destinationWidth, destinationHeight);
        {
            juce::Graphics g (expected);
            // Added before the clip is set, so that the clip and the image transform are both read
            // in unscaled units.
            g.addTransform (juce::AffineTransform::scale (c.pixelScale));
            if (! c.clip.isEmpty())
                g.reduceClipRegion (c.clip);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImageTransformed (rows, transform);
        }

        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (layout.name);
            const auto source = layout.store (rows);
            auto actual = background (destinationWidth, destinationHeight);
            // The fill works on the image itself, with no Graphics to apply the pixel scale, so it
            // is built into the transform here. It goes last and scales the offset too: 1.3
            // becomes 2.6 at pixel scale 2.
            const auto physical = c.pixelScale == 1.0f ? transform : transform.followedBy (juce::AffineTransform::scale (c.pixelScale));
            // The clip needs the same conversion: { 5, 3, 40, 30 } at pixel scale 2 becomes { 10,
            // 6, 80, 60 }.
            const auto clip = c.clip.isEmpty() ? actual.getBounds() : (c.clip.toFloat() * c.pixelScale).toNearestInt();
            ScaledImageFill fill (layout.wideVectors);
            ASSERT_TRUE (fill.draw (actual, clip, source, physical));

            EXPECT_EQ (differingPixels (expected, actual), 0);
            // Without this, a case in which both sides draw nothing would pass unnoticed. In the
            // one case that must show nothing, the image ends at 60 * 1.5 = 90 and the clip starts
            // at 120.
            EXPECT_EQ (differingPixels (background (destinationWidth, destinationHeight), actual) > 0, c.shows);

            // A second draw with the tables the first one left gives the same pixels.
            auto again = background (destinationWidth, destinationHeight);
            ASSERT_TRUE (fill.draw (again, clip, source, physical));
            EXPECT_EQ (differingPixels (expected, again), 0);
        }
    }
}

TEST (ScaledImageFill, DrawsAColumnRangeOfALongImageAsTheRendererDrawsTheSubImage)
{
    // The note editor hands over only the columns under the clip, sharing the pixels.
    const auto whole = noise (2000, 50, 7);
    // Columns 611 to 850 at full height. The range does not start at 0, so a fill that read from
    // the start of the shared pixels would give other colours.
    const juce::Rectangle<int> range { 611, 0, 240, 50 };
    const auto transform = juce::AffineTransform::scale (0.6f, 1.7f).translated (-3.4f, 6.6f);

    auto expected = background (destinationWidth, destinationHeight);
    {
        juce::Graphics g (expected);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (whole.getClippedImage (range), transform);
    }
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        // Clipped after storing, so that the range lies inside a larger image of the same layout.
        const auto columns = layout.store (whole).getClippedImage (range);
        auto actual = background (destinationWidth, destinationHeight);
        ScaledImageFill fill (layout.wideVectors);
        ASSERT_TRUE (fill.draw (actual, actual.getBounds(), columns, transform));
        EXPECT_EQ (differingPixels (expected, actual), 0);
    }
}

TEST (ScaledImageFill, LeavesTheCasesItDoesNotCoverToTheRenderer)
{
    const auto argb = noise (20, 10, 3);
    const auto scale = juce::AffineTransform::scale (2.5f, 1.5f);
    struct Refusal
    {
        const char* name;
        juce::Image::PixelFormat destinationFormat;
        juce::Image source;
        juce::AffineTransform transform;
    };
    // The mirrored image is moved by 60 to cover x 20 to 60, so it would show in the 40 pixel wide
    // destination if it were drawn. A pure move is turned down even with fractional offsets.
    const Refusal refusals[] {
        { "a destination with alpha", juce::Image::ARGB, argb, scale },
        { "a source without alpha", juce::Image::RGB, argb.convertedToFormat (juce::Image::RGB), scale },
        { "no image", juce::Image::RGB, juce::Image(), scale },
        { "a rotation", juce::Image::RGB, argb, juce::AffineTransform::rotation (0.3f) },
        { "a shear", juce::Image::RGB, argb, juce::AffineTransform::shear (0.2f, 0.0f) },
        { "a mirror", juce::Image::RGB, argb, juce::AffineTransform::scale (-2.0f, 1.5f).translated (60.0f, 0.0f) },
        { "a collapse", juce::Image::RGB, argb, juce::AffineTransform::scale (0.0f, 1.5f) },
        { "a translation", juce::Image::RGB, argb, juce::AffineTransform::translation (3.5f, 2.25f) },
    };

    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.name);
        juce::Image destination (r.destinationFormat, 40, 30, true, juce::SoftwareImageType());
        // Assigning a juce::Image shares its pixels, so a plain copy would change along with the
        // destination.
        const auto before = destination.createCopy();
        ScaledImageFill fill;
        EXPECT_FALSE (fill.draw (destination, destination.getBounds(), r.source, r.transform));
        // Returning false is not enough: pixels written before a refusal would lie under what the
        // renderer then draws.
        EXPECT_EQ (differingPixels (before, destination), 0);
    }
}
