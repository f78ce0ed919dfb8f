/*
 * Holds ColumnMajorImage to the behaviour of JUCE's ordinary row-major software image. The first
 * tests fix the memory layout: strides, the size reported for a section, and the largest
 * dimensions allowed. The main test then applies a table of drawing and deriving operations to a
 * Pair, two images with equal pixels in different layouts, and demands equal results, read once
 * pixel by pixel and once through the PNG writer.
 */
#include "base/ColumnMajorImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// Unequal sides make a mix-up of x and y, or of the two strides, show in the results. The whole
// image is 37 * 23 = 851 pixels, or 3404 bytes.
constexpr int width = 37;
constexpr int height = 23;

/** Premultiplied pixels that change from pixel to pixel: transparent, opaque and
    translucent ones. */
void paintNoise (juce::Image& image, int seed)
{
    // The same seed and size give the same pixels again, which Pair relies on.
    juce::Random random (seed);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // A third of the pixels each are transparent, opaque, or of random alpha (which can
            // also come out as 0 or 255).
            const auto kind = random.nextInt (3);
            const auto alpha = static_cast<juce::uint8> (kind == 0 ? 0 : kind == 1 ? 255
                                                                                   : random.nextInt (256));
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)), alpha));
        }
}

/** A row-major image and a column-major one holding the same pixels. */
struct Pair
{
    Pair()
    {
        // Both calls must use one seed, or the two images would differ from the start.
        paintNoise (rows, 5);
        paintNoise (columns, 5);
    }

    juce::Image rows { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    juce::Image columns = ColumnMajorImage::create (width, height, true);
};

/** Every pixel's colour as the image gives it, row by row. */
std::vector<juce::uint32> coloursOf (const juce::Image& image)
{
    // Goes by coordinates rather than memory order, so lists from the two layouts can be compared
    // directly.
    std::vector<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.push_back (image.getPixelAt (x, y).getARGB());
    return colours;
}

juce::Image backgroundRgb()
{
    // An opaque gradient larger than the source, so that blending and misplaced pixels show
    // against a background that changes from place to place.
    juce::Image image (juce::Image::RGB, 90, 70, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff102030), 0.0f, 0.0f, juce::Colour (0xffd0b090), 90.0f, 70.0f, false));
    g.fillAll();
    return image;
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}
} // namespace

TEST (ColumnMajorImage, StoresEachColumnsPixelsTogether)
{
    auto image = ColumnMajorImage::create (width, height, true);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    image.setPixelAt (3, 5, juce::Colour (0xff102030));

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // A step to the right skips a whole column, 23 * 4 = 92 bytes; a step down moves one pixel, 4
    // bytes.
    EXPECT_EQ (pixels.pixelStride, height * 4);
    EXPECT_EQ (pixels.lineStride, 4);
    EXPECT_EQ (pixels.size, static_cast<size_t> (width * height * 4));
    EXPECT_TRUE (ColumnMajorImage::isColumnMajor (pixels));
    // Column 3, row 5 is at index 3 * 23 + 5 = 74. The colour is opaque, so premultiplying leaves
    // its value unchanged.
    EXPECT_EQ (reinterpret_cast<const juce::PixelARGB*> (pixels.data)[3 * height + 5].getNativeARGB(), 0xff102030u);

    const juce::Image rowMajor (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    EXPECT_FALSE (ColumnMajorImage::isColumnMajor (juce::Image::BitmapData (rowMajor, juce::Image::BitmapData::readOnly)));
}

TEST (ColumnMajorImage, GivesTheSizeLeftAfterASectionsFirstPixel)
{
    const auto image = ColumnMajorImage::create (width, height, true);
    struct Section
    {
        int x, y, w, h;
    };
    for (const auto s : { Section { 0, 0, width, height }, Section { 5, 0, 10, height }, Section { 7, 9, 4, 3 },
                          Section { width - 1, height - 1, 1, 1 } })
    {
        const juce::Image::BitmapData pixels (image, s.x, s.y, s.w, s.h);
        // The size counts from the section's first pixel to the end of the whole image. For the
        // section at 7, 9 that is (851 - 161 - 9) * 4 = 2724 bytes, and for the last pixel alone
        // 4.
        EXPECT_EQ (pixels.size, static_cast<size_t> ((width * height - s.x * height - s.y) * 4)) << s.x << ", " << s.y;
        // The section's last pixel lies within it.
        EXPECT_LE (pixels.getPixelPointer (s.w - 1, s.h - 1) + 4, pixels.data + pixels.size);
    }

    // A sub-image's bitmap data is the same section of the whole.
    const auto sub = image.getClippedImage ({ 7, 9, 4, 3 });
    EXPECT_EQ (juce::Image::BitmapData (sub, juce::Image::BitmapData::readOnly).size, static_cast<size_t> ((width * height - 7 * height - 9) * 4));
}

TEST (ColumnMajorImage, FitsOnlyWhereEveryByteIsAddressableInAnInt)
{
    // With 792 rows a column takes 3168 bytes, so 677867 columns still fit in an int (2147482656
    // bytes) and one more does not.
    const auto mostColumns = std::numeric_limits<int>::max() / (792 * 4);
    struct Size
    {
        int w, h;
        bool fits;
    };
    for (const auto s : { Size { 1, 1, true }, Size { mostColumns, 792, true }, Size { mostColumns + 1, 792, false },
                          Size { 0, 792, false }, Size { 40, 0, false }, Size { -1, 5, false },
                          Size { std::numeric_limits<int>::max(), 1, false } })
    {
        EXPECT_EQ (ColumnMajorImage::fits (s.w, s.h), s.fits) << s.w << " x " << s.h;
        // Only sizes that do not fit are passed to create(); the largest that fits would ask for
        // nearly 2 GiB.
        if (! s.fits)
        {
            EXPECT_TRUE (ColumnMajorImage::create (s.w, s.h, false).isNull()) << s.w << " x " << s.h;
        }
    }
}

TEST (ColumnMajorImage, ReadsAndDrawsAsARowMajorImageWithTheSamePixels)
{
    const Pair pair;
    // The comparisons below mean something only if the two sources start out equal.
    ASSERT_EQ (coloursOf (pair.columns), coloursOf (pair.rows));

    // Each way of drawing or deriving, applied to both, must give the same picture.
    struct Use
    {
        const char* name;
        std::function<juce::Image (const juce::Image&)> apply;
    };
    const auto drawn = [] (juce::Graphics::ResamplingQuality quality, juce::AffineTransform transform, float opacity = 1.0f) {
        // Captures by value, because the returned function runs after the parameters of `drawn`
        // are gone.
        return [=] (const juce::Image& source) {
            auto target = backgroundRgb();
            juce::Graphics g (target);
            g.setImageResamplingQuality (quality);
            g.setOpacity (opacity);
            g.drawImageTransformed (source, transform);
            return target;
        };
    };
    // Shrinks across and enlarges down, to about 15 by 53 pixels, with the top edge cut off by the
    // target.
    const auto squeeze = juce::AffineTransform::scale (0.41f, 2.3f).translated (3.3f, -1.7f);
    // Gives about 100 by 71 pixels from x = -5.25, so the target clips it on the left, right and
    // bottom.
    const auto stretch = juce::AffineTransform::scale (2.7f, 3.1f).translated (-5.25f, 2.5f);
    // Turned, a single target row crosses both rows and columns of the source.
    const auto turn = juce::AffineTransform::rotation (0.4f).scaled (1.6f).translated (30.0f, 2.0f);
    const Use uses[] {
        { "drawn at a whole-pixel offset",
          [] (const juce::Image& source) {
              auto target = backgroundRgb();
              juce::Graphics (target).drawImageAt (source, 11, 13);
              return target;
          } },
        { "drawn at a fractional offset", drawn (juce::Graphics::mediumResamplingQuality, juce::AffineTransform::translation (4.4f, 6.6f)) },
        { "squeezed, low quality", drawn (juce::Graphics::lowResamplingQuality, squeeze) },
        { "squeezed, medium quality", drawn (juce::Graphics::mediumResamplingQuality, squeeze) },
        { "squeezed, high quality", drawn (juce::Graphics::highResamplingQuality, squeeze) },
        { "stretched, low quality", drawn (juce::Graphics::lowResamplingQuality, stretch) },
        { "stretched, medium quality", drawn (juce::Graphics::mediumResamplingQuality, stretch) },
        { "stretched, high quality", drawn (juce::Graphics::highResamplingQuality, stretch) },
        { "rotated", drawn (juce::Graphics::mediumResamplingQuality, turn) },
        { "half opaque", drawn (juce::Graphics::mediumResamplingQuality, stretch, 0.5f) },
        { "tiled as a fill",
          [] (const juce::Image& source) {
              auto target = backgroundRgb();
              juce::Graphics g (target);
              g.setTiledImageFill (source, 3, 4, 1.0f);
              // Starts one pixel left of the tile's anchor and two above it, and spans more than
              // two tiles each way, so the fill has to wrap on every side.
              g.fillRect (2, 2, 80, 60);
              return target;
          } },
        { "copied", [] (const juce::Image& source) { return source.createCopy(); } },
        { "a section", [] (const juce::Image& source) { return source.getClippedImage ({ 6, 4, 19, 11 }); } },
        { "a copy of a section", [] (const juce::Image& source) { return source.getClippedImage ({ 6, 4, 19, 11 }).createCopy(); } },
        { "a section drawn", [=] (const juce::Image& source) { return drawn (juce::Graphics::mediumResamplingQuality, squeeze) (source.getClippedImage ({ 6, 4, 19, 11 })); } },
        { "converted to RGB", [] (const juce::Image& source) { return source.convertedToFormat (juce::Image::RGB); } },
        { "rescaled", [] (const juce::Image& source) { return source.rescaled (61, 17); } },
        { "painted on",
          [] (const juce::Image& source) {
              // A juce::Image shares its pixels with its copies by assignment; painting without
              // createCopy() would alter the Pair for the uses that follow.
              auto copy = source.createCopy();
              juce::Graphics g (copy);
              g.setColour (juce::Colours::orange.withAlpha (0.6f));
              g.fillEllipse (3.5f, 2.25f, 25.0f, 14.0f);
              // Here the source and the target have the same layout, unlike in the draws onto
              // backgroundRgb().
              g.drawImageTransformed (source, juce::AffineTransform::scale (0.5f).translated (10.0f, 3.0f));
              return copy;
          } },
        { "a section painted on",
          [] (const juce::Image& source) {
              auto copy = source.createCopy();
              // Shares the pixels of `copy`, so returning the whole copy also shows anything
              // painted outside the section.
              auto section = copy.getClippedImage ({ 9, 5, 20, 12 });
              juce::Graphics g (section);
              g.setColour (juce::Colours::teal);
              // Reaches past the section on the left and below. Clipped, it covers x 9 to 17 and y
              // 7 to 16 of the copy.
              g.fillRect (-3, 2, 12, 30);
              return copy;
          } },
        { "cleared in part",
          [] (const juce::Image& source) {
              auto copy = source.createCopy();
              copy.clear ({ 4, 6, 13, 9 }, juce::Colours::red);
              return copy;
          } },
    };

    for (const auto& use : uses)
    {
        SCOPED_TRACE (use.name);
        const auto fromRows = use.apply (pair.rows);
        const auto fromColumns = use.apply (pair.columns);
        // Size and format come first, since differing ones would make the pixel comparisons below
        // pointless.
        ASSERT_EQ (fromColumns.getBounds(), fromRows.getBounds());
        ASSERT_EQ (fromColumns.getFormat(), fromRows.getFormat());
        EXPECT_EQ (coloursOf (fromColumns), coloursOf (fromRows));
        EXPECT_EQ (pngOf (fromColumns), pngOf (fromRows));
    }
}

TEST (ColumnMajorImage, KeepsACopyApartFromTheOriginal)
{
    const Pair pair;
    auto copy = pair.columns.createCopy();
    copy.setPixelAt (2, 3, juce::Colours::white);
    EXPECT_EQ (copy.getPixelAt (2, 3), juce::Colours::white);
    // The untouched row-major twin supplies the expected colour, so a write that reached the
    // original would show.
    EXPECT_EQ (pair.columns.getPixelAt (2, 3), pair.rows.getPixelAt (2, 3));

    // A copy of the whole keeps the layout.
    EXPECT_TRUE (ColumnMajorImage::isColumnMajor (juce::Image::BitmapData (copy, juce::Image::BitmapData::readOnly)));
}
