#pragma once

#include <cstddef>

/** Prepares a mono signal at 44100 Hz for the drum network, in place: a gate that
    silences everything but the regions where something is played, and a loudness
    normalisation. Pure functions, called on an analysis thread.
*/
namespace DrumSignalConditioning
{
constexpr size_t kGateBlockSize = 512;
constexpr double kGateOpenLevel = 0.001;  ///< block RMS relative to the peak (−60 dB)
constexpr int kGateOpenBlocks = 2;        ///< consecutive loud blocks that open the gate
constexpr int kGateCloseBlocks = 3;       ///< consecutive quiet blocks that close it
constexpr int kGateLongestBridgedGap = 2; ///< inactive blocks between regions that are filled
constexpr size_t kGateLongestFade = 128;  ///< samples of the linear fade at a region's edge

constexpr size_t kLoudnessWindow = 4410;   ///< 0.1 s
constexpr double kSilentWindowRms = 0.001; ///< windows below this are not measured
constexpr double kLoudnessTargetDb = -27.0;
constexpr double kBoostPeakCeilingDb = -1.0;

/** Zeroes every block of kGateBlockSize samples that lies outside a played region, and
    fades the regions' edges in and out.

    With P the largest absolute sample and g = P × 0.001: the gate opens at the second
    consecutive block whose power (mean square) is at least g², from the block before
    that run; once open, every block is active until the third consecutive block at or
    below (g / 2)², which is still active. Gaps of one or two inactive blocks between
    active blocks are filled. A signal without any non-zero sample is left unchanged. */
void applyGate (float* signal, size_t numSamples);

/** Brings the signal to −27 dBFS RMS measured over its windows of 0.1 s whose RMS is at
    least 0.001. A boost stops where the peak reaches −1 dBFS; an attenuation has no
    limit. A signal without such a window is left unchanged. */
void normaliseLoudness (float* signal, size_t numSamples);
} // namespace DrumSignalConditioning
