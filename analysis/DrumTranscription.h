#pragma once

#include <array>
#include <cstddef>

/** The drum classes of the drum model, in the row order of its "onset" and
    "velocity" outputs, with what the drum decoder needs to know of each. */
namespace DrumTranscription
{
struct DrumClass
{
    const char* className;  ///< shown to the user
    int midiNote;           ///< General MIDI percussion note
    float defaultThreshold; ///< class threshold until the user sets one, within the valid range below
    int peakRadius;         ///< frames on each side an onset peak must dominate
    int minGapFrames;       ///< closest two hits of the class may lie, in frames; 0 for no limit
    double latencyOffset;   ///< seconds added to every hit time of the class
};

inline constexpr int kNumClasses = 9;

// The latency offsets calibrate the model's frame times against the audio; they are
// kept to full double precision on purpose.
inline constexpr std::array<DrumClass, kNumClasses> kClasses { {
    { "kick", 36, 0.9f, 2, 0, 1.567604875241102e-05 },
    { "snare", 38, 0.9f, 1, 4, -1.5873015873069107e-04 },
    { "clsd HH", 42, 0.9f, 1, 4, -1.1621315192655857e-04 },
    { "open HH", 46, 0.9f, 1, 6, -8.53577806125827e-05 },
    { "low tom", 43, 0.9f, 2, 0, -9.668331915957395e-06 },
    { "mid tom", 47, 0.93f, 1, 4, -2.0391335033309588e-04 },
    { "high tom", 50, 0.93f, 1, 4, -5.719276077087443e-04 },
    { "crash", 49, 0.9f, 1, 4, -1.934501133948885e-05 },
    { "ride", 51, 0.9f, 2, 4, -9.483478600913475e-05 },
} };

/** The range every class threshold must lie in, both ends included (single precision). */
inline constexpr float kLowestClassThreshold = 0.001f;
inline constexpr float kHighestClassThreshold = 0.999f;

/** True when every one of the thresholds lies within [kLowestClassThreshold, kHighestClassThreshold]. */
bool areValidClassThresholds (const std::array<float, kNumClasses>& classThresholds);

inline constexpr int kSnareClass = 1;
inline constexpr int kClosedHiHatClass = 2;
inline constexpr int kOpenHiHatClass = 3;

/** The defaultThreshold column: the thresholds a track decodes with until the user sets its own. */
inline constexpr std::array<float, kNumClasses> kDefaultClassThresholds = [] {
    std::array<float, kNumClasses> thresholds {};
    for (size_t i = 0; i < thresholds.size(); ++i)
        thresholds[i] = kClasses[i].defaultThreshold;
    return thresholds;
}();

/** The thresholds against which the hi-hat arbitration measures a hit's evidence:
        the exact decimal defaults (0.9, or 0.93 for the mid and high tom) for every class
        whose threshold is still its default, otherwise the given threshold. */
std::array<double, kNumClasses> getEvidenceThresholds (const std::array<float, kNumClasses>& classThresholds);
} // namespace DrumTranscription
