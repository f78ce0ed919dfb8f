#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lyrax
{
/** The sample position of a time, (int32) (seconds × rate) truncated toward zero.

    Host times far along the timeline saturate at the ends of the int32 range instead of
    overflowing, and a product that is not a number gives 0.
*/
inline int32_t secondsToSamples (double seconds, double rate) noexcept
{
    const auto samples = seconds * rate;
    if (std::isnan (samples))
        return 0;
    if (samples >= static_cast<double> (std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (samples <= static_cast<double> (std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t> (samples);
}

/** position + delta, saturated to the int32 range. */
inline int32_t addSamples (int32_t position, int64_t delta) noexcept
{
    const auto sum = static_cast<int64_t> (position) + delta;
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t> (sum);
}
} // namespace lyrax
