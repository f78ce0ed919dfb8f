/*
 * Decodes drum hits from an onset and a velocity matrix with one row per class and one column per
 * frame. ConvertToNoteEvents first checks the matrices, since the later steps index them without
 * further checks. Each class is then decoded on its own into a common event list, with peaks
 * picked, thinned and shifted in time. The steps that need the whole list follow: hi-hat
 * arbitration, sorting by time, and dropping late hits and ghost snares. Strengths stay raw
 * activations throughout; logits serve only to compare hi-hats.
 */
#include "analysis/DrumDecoder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The detection threshold never drops below this, whatever the sensitivity.
constexpr double kLowestDetectionThreshold = 0.06;

// Probabilities are kept this far from 0 and 1 before a logit or odds ratio is taken.
constexpr double kProbabilityFloor = 1e-6;
// One minus the floor, so that both ends are kept equally far from the limits.
constexpr double kProbabilityCeiling = 0.999999;

// A snare hit at or below this velocity (of 127) whose onset stays below kGhostOnsetLimit
// counts as a ghost note and is dropped.
constexpr double kGhostVelocityLimit = 21.0;
// A snare detected at this level or above stays, however quiet it is.
constexpr double kGhostOnsetLimit = 0.95;

// Every drum note lasts at least this long, in seconds.
constexpr float kShortestNoteSecs = 0.001f;

// States of a frame while a class is thinned to its minimum gap.
constexpr uint8_t kFrameFree = 0;
constexpr uint8_t kFrameMasked = 1;
// Marks the hit that caused the masking; only frames in this state survive the thinning.
constexpr uint8_t kFrameKept = 2;

// Single bits, so that one byte can record both hi-hat types at the same frame.
constexpr uint8_t kClosedHatPassed = 1;
constexpr uint8_t kOpenHatPassed = 2;

double clampProbability (double p) noexcept
{
    return std::clamp (p, kProbabilityFloor, kProbabilityCeiling);
}

// Needs p strictly between 0 and 1, so callers clamp first. It gives 0 at 0.5 and about 1.39 at
// 0.8.
double logit (double p) noexcept
{
    return std::log (p / (1.0 - p));
}

bool isHiHat (int classIndex) noexcept
{
    return classIndex == DrumTranscription::kClosedHiHatClass || classIndex == DrumTranscription::kOpenHiHatClass;
}
} // namespace

//==============================================================================
void applyHiHatArbitration (std::vector<DecodedEvent>& events, const std::array<double, DrumTranscription::kNumClasses>& evidence)
{
    std::vector<DecodedEvent> result;
    result.reserve (events.size());
    std::vector<RankedHat> hats;
    int largestFrame = -1;

    for (const auto& event : events)
    {
        if (! isHiHat (event.classIndex))
        {
            result.push_back (event);
            continue;
        }

        jassert (event.frameIndex >= 0); // decoded frames are never negative
        // The margin makes classes with different thresholds comparable. A closed hat of 0.8
        // against evidence 0.5 scores 1.39 - 0 = 1.39 and beats an open hat of 0.9 against 0.8,
        // which scores 2.20 - 1.39 = 0.81.
        const auto margin = logit (clampProbability (static_cast<double> (event.onsetStrength)))
                            - logit (clampProbability (evidence[static_cast<size_t> (event.classIndex)]));
        hats.push_back ({ event, margin });
        largestFrame = std::max (largestFrame, event.frameIndex);
    }

    // Best margin first, because the loop below lets a hat block only those that come after it.
    // Frame and class settle equal margins, so the outcome does not depend on the incoming order.
    std::sort (hats.begin(), hats.end(), [] (const RankedHat& a, const RankedHat& b) {
        if (a.margin != b.margin)
            return a.margin > b.margin;
        if (a.event.frameIndex != b.event.frameIndex)
            return a.event.frameIndex < b.event.frameIndex;
        return a.event.classIndex < b.event.classIndex;
    });

    // Which hi-hat types have passed at each frame from -1 to largestFrame + 1 (index frame + 1),
    // so that a hat never looks outside the record for its neighbours.
    std::vector<uint8_t> passed (static_cast<size_t> (largestFrame + 3), 0);

    for (const auto& hat : hats)
    {
        const bool closed = hat.event.classIndex == DrumTranscription::kClosedHiHatClass;
        const auto own = closed ? kClosedHatPassed : kOpenHatPassed;
        const auto other = closed ? kOpenHatPassed : kClosedHatPassed;
        const auto index = static_cast<size_t> (hat.event.frameIndex) + 1;

        // Only the other type blocks; two closed hats on neighbouring frames both pass here.
        if (((passed[index - 1] | passed[index] | passed[index + 1]) & other) != 0)
            continue;

        // Only a hat that passes leaves a mark, so a dropped one blocks nothing. With closed at
        // frame 10 (margin 3), open at 11 (margin 2) and closed at 12 (margin 1), the open hat
        // falls and both closed hats stay.
        passed[index] |= own;
        result.push_back (hat.event);
    }

    events = std::move (result);
}

//==============================================================================
DrumDecoder::DrumDecoder (float sensitivity, const std::array<float, DrumTranscription::kNumClasses>& thresholds, double clipLengthSecs)
    : APitchActivationsToNotes (kHopSize, kActivationSampleRate, { 21, 108, false, false, sensitivity, 0.3f, -2.0f, 5 }),
      classThresholds (thresholds),
      clipLengthSeconds (clipLengthSecs)
{
}

int DrumDecoder::GetNumFrames() const
{
    return onsetMatrix != nullptr ? onsetMatrix->numCols : 0;
}

void DrumDecoder::SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations)
{
    onsetMatrix = findMatrix (activations, "onset");
    velocityMatrix = findMatrix (activations, "velocity");
}

void DrumDecoder::SetParams (const Config& config)
{
    // Sensitivity is the one field of the configuration that decoding reads; the note range, frame
    // threshold and minimum frame count do not affect the notes.
    decoderConfig.sensitivity = config.sensitivity;
}

APitchActivationsToNotes::Config& DrumDecoder::GetParams()
{
    return decoderConfig;
}

float DrumDecoder::getDetectionThreshold (float classThreshold, float sensitivity)
{
    // The odds of the result are the odds of the class threshold times the odds of the
    // sensitivity, so a sensitivity of 0.5 leaves the class threshold unchanged.
    const auto w = clampProbability (static_cast<double> (classThreshold));
    const auto c = std::clamp (static_cast<double> (sensitivity), 0.0, 1.0);
    // A class threshold of 0.3 at sensitivity 0.7 gives 0.21 / (0.3 * 0.7 + 0.21) = 0.5. Because w
    // is clamped away from 0 and 1, the denominator stays above zero even at the ends: sensitivity
    // 0 yields 0, raised to the lowest threshold, and 1 yields 1.
    const auto threshold = w * c / ((1.0 - c) * (1.0 - w) + w * c);
    return static_cast<float> (std::max (std::min (threshold, 1.0), kLowestDetectionThreshold));
}

std::vector<int> DrumDecoder::getPeakCandidates (const Block2d<float>& onset, int row, float threshold, int radius) const
{
    const int n = onset.numCols;
    if (n < 1)
        return {};

    const float* values = onset.getRow (row);
    std::vector<int> raw;

    for (int i = 0; i < n; ++i)
    {
        const float x = values[i];
        // Written as a negated comparison so that a value that is not a number is skipped too.
        if (! (x >= threshold))
            continue;

        const int last = std::min (i + radius, n - 1);
        float windowMax = values[std::max (i - radius, 0)];
        for (int j = std::max (i - radius, 0) + 1; j <= last; ++j)
            windowMax = std::max (windowMax, values[j]);

        // Equality keeps every frame of a flat top; the runs are reduced to one frame below.
        if (x == windowMax)
            raw.push_back (i);
    }

    // A plateau gives a run of raw candidates; each run yields its middle top frame.
    std::vector<int> peaks;
    std::vector<int> topFrames;

    for (size_t runStart = 0; runStart < raw.size();)
    {
        auto runEnd = runStart + 1;
        while (runEnd < raw.size() && raw[runEnd] == raw[runEnd - 1] + 1)
            ++runEnd;

        // With a radius of 1 or more, neighbouring candidates must be equal. With radius 0 every
        // frame above the threshold is a candidate, so a run can hold different values and its
        // maximum has to be searched for.
        float runMax = values[raw[runStart]];
        for (auto k = runStart + 1; k < runEnd; ++k)
            runMax = std::max (runMax, values[raw[k]]);

        topFrames.clear();
        for (auto k = runStart; k < runEnd; ++k)
            if (values[raw[k]] == runMax)
                topFrames.push_back (raw[k]);

        // For values 0.5, 0.9, 0.9 at frames 10 to 12 the top frames are 11 and 12, and index 2 /
        // 2 = 1 picks frame 12.
        peaks.push_back (topFrames[topFrames.size() / 2]);
        runStart = runEnd;
    }

    return peaks;
}

bool DrumDecoder::canDecode() const
{
    // The order matters: pointers are tested before they are followed, and the value counts before
    // the shapes are relied on. Matrices with zero frames pass and simply give no notes.
    if (onsetMatrix == nullptr || velocityMatrix == nullptr)
        return false;

    if (! holdsAllValues (*onsetMatrix) || ! holdsAllValues (*velocityMatrix))
        return false;

    // Equal shapes let a frame found in the onset matrix index the velocity matrix directly.
    if (onsetMatrix->numRows != DrumTranscription::kNumClasses || velocityMatrix->numRows != DrumTranscription::kNumClasses
        || onsetMatrix->numCols != velocityMatrix->numCols)
        return false;

    return DrumTranscription::areValidClassThresholds (classThresholds);
}

// Appends the hits of one class to the events. The mask is scratch space lent by the caller, one
// entry per frame, and is cleared here before use, so nothing carries over from the class before.
void DrumDecoder::decodeClass (int classIndex, std::vector<uint8_t>& frameMask, std::vector<DecodedEvent>& events) const
{
    const auto& drumClass = DrumTranscription::kClasses[static_cast<size_t> (classIndex)];
    const auto threshold = getDetectionThreshold (classThresholds[static_cast<size_t> (classIndex)], decoderConfig.sensitivity);
    const float* onset = onsetMatrix->getRow (classIndex);
    auto frames = getPeakCandidates (*onsetMatrix, classIndex, threshold, drumClass.peakRadius);

    if (const int gap = drumClass.minGapFrames; gap > 0)
    {
        // Strongest first, so that of two hits closer than the gap the stronger one stays.
        std::vector<std::pair<float, int>> ranked;
        ranked.reserve (frames.size());
        for (const int frame : frames)
            ranked.emplace_back (onset[frame], frame);

        // Of equally strong hits the earlier one ranks first and therefore stays.
        std::sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });

        const int lastFrame = onsetMatrix->numCols - 1;
        std::fill (frameMask.begin(), frameMask.end(), kFrameFree);

        for (const auto& [strength, frame] : ranked)
        {
            if (frameMask[static_cast<size_t> (frame)] != kFrameFree)
                continue;

            // A gap of 3 around frame 10 masks frames 8 to 12, so the nearest hit that can still
            // be kept is at 7 or 13.
            const int maskEnd = std::min (frame + gap - 1, lastFrame);
            for (int masked = std::max (frame - (gap - 1), 0); masked <= maskEnd; ++masked)
                frameMask[static_cast<size_t> (masked)] = kFrameMasked;
            // Must follow the masking loop, which covers this frame as well.
            frameMask[static_cast<size_t> (frame)] = kFrameKept;
        }

        // Kept hits lie at least the gap apart, so no mask ever covers a kept frame.
        frames.erase (std::remove_if (frames.begin(), frames.end(), [&frameMask] (int frame) {
                          return frameMask[static_cast<size_t> (frame)] != kFrameKept;
                      }),
                      frames.end());
    }

    for (const int frame : frames)
    {
        // Frame 100 lies at 100 * 512 / 44100 = 1.161 seconds. The latency offset can push an
        // early hit below zero, hence the clamp.
        const auto frameSecs = static_cast<double> (frame) * hopSize / static_cast<double> (activationSampleRate);
        events.push_back ({ classIndex, frame, std::max (frameSecs + drumClass.latencyOffset, 0.0), onset[frame] });
    }
}

bool DrumDecoder::isGhostSnare (const DecodedEvent& event) const
{
    if (event.classIndex != DrumTranscription::kSnareClass)
        return false;

    // Rounds to the nearest MIDI step: 0.169 gives 21 and can be a ghost, 0.17 gives 22 and
    // cannot.
    const auto velocity = std::floor (static_cast<double> (velocityMatrix->at (event.classIndex, event.frameIndex)) * 127.0 + 0.5);
    return velocity <= kGhostVelocityLimit && static_cast<double> (event.onsetStrength) < kGhostOnsetLimit;
}

std::shared_ptr<NoteEventList> DrumDecoder::ConvertToNoteEvents() const
{
    auto notes = std::make_shared<NoteEventList>();
    if (! canDecode())
        return notes;

    std::vector<DecodedEvent> events;
    std::vector<uint8_t> frameMask (static_cast<size_t> (onsetMatrix->numCols), 0);

    for (int classIndex = 0; classIndex < DrumTranscription::kNumClasses; ++classIndex)
        decodeClass (classIndex, frameMask, events);

    // Has to see the hits of both hi-hat classes, so it runs after the class loop, and before the
    // sort because it leaves the hi-hats ordered by rank.
    if (hiHatArbitration == 1)
        applyHiHatArbitration (events, DrumTranscription::getEvidenceThresholds (classThresholds));

    // Hits clamped to time 0 can tie, so class and frame complete the order.
    std::sort (events.begin(), events.end(), [] (const DecodedEvent& a, const DecodedEvent& b) {
        if (a.timeSeconds != b.timeSeconds)
            return a.timeSeconds < b.timeSeconds;
        if (a.classIndex != b.classIndex)
            return a.classIndex < b.classIndex;
        return a.frameIndex < b.frameIndex;
    });

    notes->reserve (events.size());
    const auto noteLengthSecs = std::max (minNoteLength, kShortestNoteSecs);

    for (const auto& event : events)
    {
        // Compares the time after the latency shift; a clip length of 0 turns the test off.
        if (clipLengthSeconds > 0.0 && event.timeSeconds >= clipLengthSeconds)
            continue;

        if (ghostNoteFilter && isGhostSnare (event))
            continue;

        auto note = std::make_unique<NoteEvent>();
        // The frames keep the unshifted onset position, while the seconds include the latency
        // offset.
        note->startFrame = event.frameIndex;
        note->endFrame = event.frameIndex + 1;
        note->note = DrumTranscription::kClasses[static_cast<size_t> (event.classIndex)].midiNote;
        note->velocity = velocityMatrix->at (event.classIndex, event.frameIndex);
        note->startSecs = static_cast<float> (event.timeSeconds);
        note->endSecs = note->startSecs + noteLengthSecs;
        note->amplitude = event.onsetStrength;
        notes->events.push_back (std::move (note));
    }

    notes->Sort();
    return notes;
}
