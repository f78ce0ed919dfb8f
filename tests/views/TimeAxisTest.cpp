/*
 * Checks the conversion between seconds and pixels, the rounding to whole pixels and the thinning
 * of crowded marks. Each is a plain function of its arguments, so the tests share only the two
 * constants for infinity and not-a-number. Input that cannot be placed gives no position, a
 * fallback time, pixel 0 or the largest stride, depending on the function, while oversized
 * positions stop at the coordinate limit.
 */
#include "views/TimeAxis.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace axis = lyrax::TimeAxis;
constexpr auto inf = std::numeric_limits<double>::infinity();
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

TEST (TimeAxis, PlacesTimesAcrossTheWidthAndRefusesWhatCannotBePlaced)
{
    struct Case
    {
        const char* name;
        double seconds;
        juce::Range<double> visible;
        double width;
        std::optional<double> x;
    };
    // Time 3 in 1 to 5 is halfway, so x is 200 of 400. Time 0 gives -100: positions outside the
    // width are kept, not clipped.
    const Case cases[] = {
        { "inside", 3.0, { 1.0, 5.0 }, 400.0, 200.0 },
        { "before the start", 0.0, { 1.0, 5.0 }, 400.0, -100.0 },
        { "no visible length", 3.0, { 2.0, 2.0 }, 400.0, std::nullopt },
        { "no width", 3.0, { 1.0, 5.0 }, 0.0, std::nullopt },
        { "negative width", 3.0, { 1.0, 5.0 }, -10.0, std::nullopt },
        { "time not a number", nan, { 1.0, 5.0 }, 400.0, std::nullopt },
        { "infinite time", inf, { 1.0, 5.0 }, 400.0, std::nullopt },
        { "infinite start", 3.0, { -inf, 5.0 }, 400.0, std::nullopt },
        { "huge time", 1.0e300, { 1.0, 5.0 }, 400.0, axis::coordinateLimit },
        { "huge negative time", -1.0e300, { 1.0, 5.0 }, 400.0, -axis::coordinateLimit },
    };

    for (const auto& c : cases)
        EXPECT_EQ (axis::xOfTime (c.seconds, c.visible, c.width), c.x) << c.name;
}

TEST (TimeAxis, FindsTheTimeAtAPositionOrFallsBack)
{
    // The fallback of -1 lies outside the visible range, so it cannot be mistaken for a computed
    // time.
    EXPECT_DOUBLE_EQ (axis::timeOfX (200.0, { 1.0, 5.0 }, 400.0, -1.0), 3.0);
    EXPECT_DOUBLE_EQ (axis::timeOfX (200.0, { 1.0, 5.0 }, 0.5, -1.0), -1.0); // narrower than a pixel
    EXPECT_DOUBLE_EQ (axis::timeOfX (nan, { 1.0, 5.0 }, 400.0, -1.0), -1.0);
    EXPECT_DOUBLE_EQ (axis::timeOfX (200.0, { 1.0, inf }, 400.0, -1.0), -1.0);
}

TEST (TimeAxis, PixelsAreWholeNumbersWithinTheLimit)
{
    EXPECT_EQ (axis::truncatedPixel (-2.7), -2);
    EXPECT_EQ (axis::truncatedPixel (2.7), 2);
    EXPECT_EQ (axis::roundedPixel (2.5), 3);
    EXPECT_EQ (axis::roundedPixel (-2.5), -3);
    EXPECT_EQ (axis::truncatedPixel (nan), 0);
    EXPECT_EQ (axis::roundedPixel (nan), 0);
    // Converting infinity or not-a-number straight to int is undefined in C++, so both need a
    // defined result first.
    EXPECT_EQ (axis::truncatedPixel (inf), static_cast<int> (axis::coordinateLimit));
    EXPECT_EQ (axis::roundedPixel (-inf), -static_cast<int> (axis::coordinateLimit));
}

TEST (TimeAxis, CrowdedMarksAreThinnedByPowersOfTwo)
{
    struct Case
    {
        double spacing;
        int stride;
    };
    // The stride is the smallest power of two that spreads the marks to at least 27: 13.5 * 2 = 27
    // is enough, 13.4 * 2 = 26.8 is not and needs 4. For 0.1, 256 gives 25.6, so 512 is taken.
    // Spacings that no allowed stride can mend get the largest one.
    const Case cases[] = {
        { 27.0, 1 },
        { inf, 1 },
        { 26.9, 2 },
        { 13.5, 2 },
        { 13.4, 4 },
        { 0.1, 512 },
        { 0.0, axis::largestStride },
        { -3.0, axis::largestStride },
        { nan, axis::largestStride },
        { 1.0e-300, axis::largestStride },
    };
    for (const auto& c : cases)
        EXPECT_EQ (axis::strideFor (c.spacing, 27.0), c.stride) << c.spacing;
}
} // namespace
