#include "analysis/SpectrogramBase.h"

#include <cmath>
#include <limits>

SpectrogramBase::SpectrogramBase (const juce::String& layerName, juce::Colour colour)
    : ViewableLayer (layerName, colour)
{
}

SpectrogramBase::~SpectrogramBase() = default;

bool SpectrogramBase::HasImage() const
{
    return true;
}

std::shared_ptr<juce::Image> SpectrogramBase::GetImage()
{
    return image;
}

bool SpectrogramBase::CanRegenerateSpectrogram() const
{
    return false;
}

int SpectrogramBase::timeToColumn (double seconds, double sampleRate, double samplesPerColumn)
{
    // std::nearbyint rounds halves to even in the default rounding mode.
    const auto column = std::nearbyint (seconds * sampleRate / samplesPerColumn);
    if (! (column > 0.0))
        return 0;
    // No clamp to the image width (callers do that), only to what an int holds.
    if (column >= static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int> (column);
}
