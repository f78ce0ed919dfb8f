#include "analysis/constantq/MagnitudeGrid.h"

namespace lyrax
{
static_assert (sizeof (float) == sizeof (juce::PixelARGB), "a magnitude takes the place of its pixel");

MagnitudeGrid::MagnitudeGrid (juce::Image& image)
    : pixels (image, juce::Image::BitmapData::readWrite)
{
    // Either layout, with the lines or columns packed one after the other.
    const auto pixelSize = static_cast<int> (sizeof (float));
    jassert (image.getFormat() == juce::Image::ARGB
             && ((pixels.pixelStride == pixelSize && pixels.lineStride == pixels.width * pixelSize)
                 || (pixels.lineStride == pixelSize && pixels.pixelStride == pixels.height * pixelSize)));
}
} // namespace lyrax
