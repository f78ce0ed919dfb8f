#include "analysis/constantq/MagnitudeGrid.h"

namespace lyrax
{
static_assert (sizeof (float) == sizeof (juce::PixelARGB), "a magnitude takes the place of its pixel");

MagnitudeGrid::MagnitudeGrid (juce::Image& image)
    : pixels (image, juce::Image::BitmapData::readWrite)
{
    jassert (image.getFormat() == juce::Image::ARGB && pixels.pixelStride == static_cast<int> (sizeof (float)));
}
} // namespace lyrax
