#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lyrax
{
/** Turns the band magnitudes of a spectrogram into the alpha of their pixels.

    With c (m) = log10 (250 m + 1) and the grid's smallest and largest magnitude, a
    magnitude m is shown with v = (c (m) - c (min)) / (c (max) - c (min)): v below 2^-16
    counts as 0, above 1 as 1, and the alpha is 255 · √v truncated. Every pixel is
    transparent when min equals max.

    The alpha only grows with the magnitude, so the table finds, once per image, the
    smallest magnitude of every alpha value and then gives each pixel its alpha by
    comparing bit patterns (non-negative floats order like their bits) instead of
    taking a logarithm and a square root per pixel. Immutable after construction.
*/
class MagnitudeAlphaTable
{
public:
    /** @param minimum, maximum  the grid's extremes: finite, 0 <= minimum <= maximum */
    MagnitudeAlphaTable (float minimum, float maximum);

    /** The alpha of a magnitude, by the formula. */
    int computeAlpha (float magnitude) const;

    /** The same alpha by table look-up; the magnitude must lie within [minimum, maximum]. */
    int lookUpAlpha (float magnitude) const noexcept
    {
        const uint32_t bits = toBits (magnitude);
        int alpha = bucketAlphas[(bits - minimumBits) >> bucketShift];
        // A bucket rarely holds a threshold, and almost never two: one step without a
        // branch, then a loop that is hardly ever taken.
        alpha += bits >= thresholds[static_cast<size_t> (alpha + 1)] ? 1 : 0;
        while (bits >= thresholds[static_cast<size_t> (alpha + 1)])
            ++alpha;
        return alpha;
    }

private:
    static uint32_t toBits (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    static float fromBits (uint32_t bits) noexcept
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    float low;
    float range;
    uint32_t minimumBits;
    int bucketShift = 0;
    // thresholds[a]: bits of the smallest magnitude whose alpha is at least a; all ones
    // for alphas no magnitude reaches, and after 255 as a sentinel.
    std::array<uint32_t, 257> thresholds {};
    // The alpha at the start of each bucket of 2^bucketShift bit patterns from the minimum.
    std::vector<uint8_t> bucketAlphas;
};
} // namespace lyrax
