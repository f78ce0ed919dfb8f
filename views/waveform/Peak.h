#pragma once

#include <limits>

namespace lyrax::waveform
{
/** The minimum and maximum of some audio samples, in sample units (full scale is -1 to
    1). A peak whose minimum is greater than its maximum is empty; the default peak is
    the empty one, which merging leaves unchanged. Plain value type. */
struct Peak
{
    float minimum = std::numeric_limits<float>::max();
    float maximum = -std::numeric_limits<float>::max();

    static constexpr Peak empty() noexcept { return {}; }

    constexpr bool isEmpty() const noexcept { return minimum > maximum; }

    /** Widens this peak to include the other one. Values that compare false (NaN) are
        ignored. */
    constexpr void merge (const Peak& other) noexcept
    {
        if (other.minimum < minimum)
            minimum = other.minimum;
        if (other.maximum > maximum)
            maximum = other.maximum;
    }
};
} // namespace lyrax::waveform
