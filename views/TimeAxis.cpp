/*
 * Maps between seconds and pixels by plain proportion, and turns pixel positions into integers.
 * Results that cannot be used become an empty optional, the caller's fallback or 0.
 */
#include "views/TimeAxis.h"

#include <cmath>

namespace lyrax::TimeAxis
{
namespace
{
    double limited (double x)
    {
        return juce::jlimit (-coordinateLimit, coordinateLimit, x);
    }
} // namespace

std::optional<double> xOfTime (double seconds, juce::Range<double> visible, double width)
{
    const auto length = visible.getLength();
    // The negated tests also reject NaN, which a plain <= 0 would let through.
    if (! (width > 0.0) || ! (length > 0.0))
        return std::nullopt;

    const auto x = (seconds - visible.getStart()) * width / length;
    if (! std::isfinite (x))
        return std::nullopt;

    return limited (x);
}

double timeOfX (double x, juce::Range<double> visible, double width, double fallback)
{
    if (! (width >= 1.0))
        return fallback;

    const auto seconds = x * visible.getLength() / width + visible.getStart();
    return std::isfinite (seconds) ? seconds : fallback;
}

int truncatedPixel (double x)
{
    // NaN passes through the limit unchanged, and converting it to int is undefined, so it is
    // handled first.
    return std::isnan (x) ? 0 : static_cast<int> (limited (x));
}

int roundedPixel (double x)
{
    return std::isnan (x) ? 0 : static_cast<int> (std::lround (limited (x)));
}

int strideFor (double spacing, double minimum)
{
    if (spacing >= minimum)
        return 1;
    if (! (spacing > 0.0))
        return largestStride;

    // With spacing 3 and minimum 10 the stride goes 1, 2, 4 and stops, since 4 × 3 = 12.
    auto stride = 1;
    while (stride < largestStride && static_cast<double> (stride) * spacing < minimum)
        stride *= 2;
    return stride;
}
} // namespace lyrax::TimeAxis
