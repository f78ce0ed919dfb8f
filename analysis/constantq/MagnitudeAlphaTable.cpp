/*
 * Builds a table that replaces the logarithm and square root per pixel by integer comparisons. The
 * constructor searches the bit patterns between the two extremes for the first one reaching each
 * alpha, using computeAlpha itself as the test, then records the alpha at the start of equally
 * wide buckets so that a look-up begins next to its answer.
 */
#include "analysis/constantq/MagnitudeAlphaTable.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lyrax
{
namespace
{
    // Normalised values below this count as 0 before the square root.
    constexpr float smallestShownValue = 1.0f / 65536.0f;

    // Buckets are narrow enough that one rarely holds more than one threshold.
    constexpr uint32_t maximumBuckets = 1u << 16;

    float compress (float magnitude)
    {
        return std::log10 (250.0f * magnitude + 1.0f);
    }
} // namespace

MagnitudeAlphaTable::MagnitudeAlphaTable (float minimum, float maximum)
    : low (compress (minimum)),
      range (compress (maximum) - low),
      minimumBits (toBits (minimum))
{
    jassert (std::isfinite (maximum) && minimum >= 0.0f && minimum <= maximum);

    // For each alpha, the first bit pattern from the previous threshold on that reaches it.
    const uint32_t maximumBits = toBits (maximum);
    const int largestAlpha = computeAlpha (maximum);
    thresholds.fill (std::numeric_limits<uint32_t>::max());
    thresholds[0] = 0;
    uint32_t searchFrom = minimumBits;
    for (int alpha = 1; alpha <= largestAlpha; ++alpha)
    {
        // The search needs computeAlpha never to fall as the bits rise. maximumBits is known to
        // reach largestAlpha, so it is a valid answer if nothing smaller is. Neighbouring alphas
        // may share a threshold.
        uint32_t first = searchFrom, last = maximumBits;
        while (first < last)
        {
            const uint32_t middle = first + (last - first) / 2;
            if (computeAlpha (fromBits (middle)) >= alpha)
                last = middle;
            else
                first = middle + 1;
        }
        thresholds[static_cast<size_t> (alpha)] = first;
        searchFrom = first;
    }

    const uint32_t span = maximumBits - minimumBits;
    // For extremes 0 and 1 the span is 0x3F800000, so the shift ends at 14 and gives 65025
    // buckets.
    while ((span >> bucketShift) >= maximumBuckets)
        ++bucketShift;
    bucketAlphas.resize ((span >> bucketShift) + 1);
    int alpha = 0;
    for (size_t bucket = 0; bucket < bucketAlphas.size(); ++bucket)
    {
        const uint32_t bucketStart = minimumBits + (static_cast<uint32_t> (bucket) << bucketShift);
        // Bucket starts ascend, so alpha carries over. The all-ones entries exceed every bucket
        // start and stop the loop inside the array.
        while (thresholds[static_cast<size_t> (alpha + 1)] <= bucketStart)
            ++alpha;
        bucketAlphas[bucket] = static_cast<uint8_t> (alpha);
    }
}

int MagnitudeAlphaTable::computeAlpha (float magnitude) const
{
    // Equal compressed extremes would otherwise divide by zero below.
    if (! (range > 0.0f))
        return 0;

    float value = (compress (magnitude) - low) / range;
    value = value < smallestShownValue ? 0.0f : std::min (value, 1.0f);
    // A value of 0.25 gives 255 · 0.5 = 127.5, hence 127.
    return static_cast<int> (255.0f * std::sqrt (value));
}
} // namespace lyrax
