#include "analysis/DrumTranscription.h"

#include <algorithm>
#include <cmath>

namespace DrumTranscription
{
std::array<double, kNumClasses> getEvidenceThresholds (const std::array<float, kNumClasses>& classThresholds)
{
    std::array<double, kNumClasses> evidence {};

    for (size_t i = 0; i < evidence.size(); ++i)
    {
        // A default stands for its decimal value (0.9, 0.93), not for the nearest float of
        // the class table: the table's defaults have at most three decimals.
        const auto defaultThreshold = kClasses[i].defaultThreshold;
        evidence[i] = classThresholds[i] == defaultThreshold
                          ? std::round (static_cast<double> (defaultThreshold) * 1000.0) / 1000.0
                          : static_cast<double> (classThresholds[i]);
    }

    return evidence;
}

bool areValidClassThresholds (const std::array<float, kNumClasses>& classThresholds)
{
    return std::all_of (classThresholds.begin(), classThresholds.end(), [] (float threshold) {
        return threshold >= kLowestClassThreshold && threshold <= kHighestClassThreshold;
    });
}
} // namespace DrumTranscription
