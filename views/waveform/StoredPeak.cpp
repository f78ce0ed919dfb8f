/*
 * Converts a waveform peak to a pair of 16-bit grid values and back, erring outward in both
 * directions so that rounding never hides part of the audio's range.
 */
#include "views/waveform/StoredPeak.h"

#include <cmath>

namespace lyrax::waveform
{
namespace
{
    // Values below -1 (and NaN, which no comparison holds for) store as -full scale;
    // values above 1 saturate at full scale.
    int storeMinimum (double minimum) noexcept
    {
        if (! (minimum >= -1.0))
            return -StoredPeak::fullScale;
        // Floor moves the minimum outward: 0.5 scales to 16383.5 and stores as 16383, while
        // storeMaximum turns the same 0.5 into 16384.
        return static_cast<int> (std::floor (std::min (minimum, 1.0) * StoredPeak::fullScale));
    }

    int storeMaximum (double maximum) noexcept
    {
        if (! (maximum >= -1.0))
            return -StoredPeak::fullScale;
        return static_cast<int> (std::ceil (std::min (maximum, 1.0) * StoredPeak::fullScale));
    }

    // The single-precision value nearest to 1 / 32767.
    constexpr float storedUnit = 3.0518509e-5f;

    bool isExact (int stored) noexcept
    {
        // 0 and full scale unpack to exactly 0 and 1 in magnitude; widening them would show
        // silence as signal.
        return stored == 0 || stored == StoredPeak::fullScale || stored == -StoredPeak::fullScale;
    }
} // namespace

StoredPeak StoredPeak::pack (const Peak& peak) noexcept
{
    if (peak.isEmpty())
        return empty();
    return fromParts (storeMinimum (peak.minimum), storeMaximum (peak.maximum));
}

Peak StoredPeak::unpack() const noexcept
{
    const auto low = storedMinimum();
    const auto high = storedMaximum();
    if (low > high)
        return Peak::empty();

    Peak peak { static_cast<float> (low) * storedUnit, static_cast<float> (high) * storedUnit };
    // The product is rounded to the nearest float and may land just inside the grid value, so one
    // step outward makes up for it.
    if (! isExact (low))
        peak.minimum = std::nextafter (peak.minimum, -2.0f);
    if (! isExact (high))
        peak.maximum = std::nextafter (peak.maximum, 2.0f);
    return peak;
}
} // namespace lyrax::waveform
