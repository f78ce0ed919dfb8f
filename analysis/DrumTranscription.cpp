#include "analysis/DrumTranscription.h"

namespace DrumTranscription
{
std::array<double, kNumClasses> getEvidenceThresholds (const std::array<float, kNumClasses>& classThresholds)
{
    // The defaults as exact decimal doubles, not the nearest floats of the class table.
    std::array<double, kNumClasses> evidence { 0.9, 0.9, 0.9, 0.9, 0.9, 0.93, 0.93, 0.9, 0.9 };

    for (size_t i = 0; i < evidence.size(); ++i)
        if (classThresholds[i] != kClasses[i].defaultThreshold)
            evidence[i] = static_cast<double> (classThresholds[i]);

    return evidence;
}
} // namespace DrumTranscription
