#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The conversions between seconds and pixels that every timeline view shares. A view
    shows the visible range of its ViewModel across its width: time t lies at
    x = (t − visible start) × width / visible length.

    The conversions guard what a host or a layout may hand them: a width or length that
    is not positive, times that are not finite, and positions too far away to be held
    as an integer. Pure functions; any thread.
*/
namespace lyrax::TimeAxis
{
/** Pixel positions are kept within this distance of 0: far off any screen, yet exact as
    float and as int. */
constexpr double coordinateLimit = 1.0e7;

/** The x of `seconds` across `width` pixels showing `visible`, limited to
    ±coordinateLimit. None when the width or the visible length is not positive or the
    result is not finite. */
std::optional<double> xOfTime (double seconds, juce::Range<double> visible, double width);

/** The time at `x` across `width` pixels showing `visible`: x × length / width + start.
    `fallback` when the width is below 1 or the result is not finite. */
double timeOfX (double x, juce::Range<double> visible, double width, double fallback);

/** `x` truncated towards zero and limited to ±coordinateLimit; 0 for NaN. */
int truncatedPixel (double x);

/** `x` rounded to the nearest integer and limited to ±coordinateLimit; 0 for NaN. */
int roundedPixel (double x);

/** For a row of marks `spacing` pixels apart: the smallest power of two k for which
    every k-th mark stands at least `minimum` pixels from the next one drawn. 1 when the
    spacing reaches the minimum already (an infinite spacing included); largestStride
    when the spacing is not positive or not a number. */
int strideFor (double spacing, double minimum);

/** The stride of marks too close to draw any: more than any timeline shows. */
constexpr int largestStride = 1 << 30;
} // namespace lyrax::TimeAxis
