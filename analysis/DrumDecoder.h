#pragma once

#include "analysis/APitchActivationsToNotes.h"
#include "analysis/DrumTranscription.h"

#include <array>
#include <cstdint>
#include <vector>

/** One decoded drum hit, before it becomes a note. */
struct DecodedEvent
{
    int classIndex = 0;         ///< drum class, a row of DrumTranscription::kClasses
    int frameIndex = 0;         ///< onset frame
    double timeSeconds = 0.0;   ///< frame time plus the class's latency offset, never below 0
    float onsetStrength = 0.0f; ///< the onset activation at the frame
};

/** A hi-hat hit with its margin over the evidence threshold of its class, in logits. */
struct RankedHat
{
    DecodedEvent event;
    double margin = 0.0;
};

/** Replaces `events` with the hits that survive the closed/open hi-hat arbitration: a
    hi-hat hit is dropped when a hit of the other hi-hat type with a larger margin lies
    within one frame of it. Hits of other classes come first in their incoming order,
    then the surviving hi-hats by rank; callers sort by time afterwards.
    @param evidence  the evidence thresholds per class (DrumTranscription::getEvidenceThresholds) */
void applyHiHatArbitration (std::vector<DecodedEvent>& events, const std::array<double, DrumTranscription::kNumClasses>& evidence);

//==============================================================================
/** Turns the drum model's nine-class "onset" and "velocity" activations (frames of 512
    samples at 44100 Hz) into one-frame drum notes.

    Per class it picks onset peaks above a threshold made from the class threshold and
    the sensitivity, thins them to the class's minimum gap (the stronger hit wins),
    shifts them by the class's latency, arbitrates closed against open hi-hats, drops
    weak ghost snares and hits beyond the clip, and returns the notes sorted.

    Cheap and stateless between calls: built wherever notes are made from stored
    activations (after inference, on a sensitivity or threshold change, in the note
    editor) and discarded after use. One thread at a time; the matrices are only read.
*/
class DrumDecoder : public APitchActivationsToNotes
{
public:
    static constexpr int kHopSize = 512;
    static constexpr float kActivationSampleRate = 44100.0f;

    /** Builds a decoder with the settings every user of it shares.
        @param sensitivity      0 .. 1; 0.5 decodes at the class thresholds, higher fewer hits, lower more
        @param thresholds       per-class thresholds in model row order (DrumTranscription::areValidClassThresholds)
        @param clipLengthSecs   length of the analysed audio; hits at or after it are dropped when positive */
    DrumDecoder (float sensitivity, const std::array<float, DrumTranscription::kNumClasses>& thresholds, double clipLengthSecs);

    int GetNumFrames() const override;

    /** Takes "onset" and "velocity". */
    void SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations) override;

    /** Takes only the sensitivity of `config`. */
    void SetParams (const Config& config) override;

    Config& GetParams() override;

    /** The decoded notes; empty when the matrices are missing or do not have a row per
        class and equal frame counts, or when any class threshold lies outside the valid
        range (DrumTranscription::areValidClassThresholds). */
    std::shared_ptr<NoteEventList> ConvertToNoteEvents() const override;

    /** The frames of `row` that hold an onset peak at or above `threshold`, ascending: a
        frame whose value is the maximum within `radius` frames on each side. A run of
        consecutive such frames yields one frame, the middle one of those holding the
        run's largest value (of two, the later). */
    std::vector<int> getPeakCandidates (const Block2d<float>& onset, int row, float threshold, int radius) const;

    /** The onset level a peak must reach: the class threshold moved by the sensitivity
        (equal to it at 0.5), between 0.06 and 1. */
    static float getDetectionThreshold (float classThreshold, float sensitivity);

    std::array<float, DrumTranscription::kNumClasses> classThresholds;
    bool ghostNoteFilter = true; ///< drop snare hits that are quiet and not clearly detected
    float minNoteLength = 0.01f; ///< seconds every note lasts
    double clipLengthSeconds = 0.0;
    int hiHatArbitration = 1; ///< 1 switches the hi-hat arbitration on, any other value off
    std::shared_ptr<Block2d<float>> onsetMatrix;
    std::shared_ptr<Block2d<float>> velocityMatrix;

private:
    bool canDecode() const;
    void decodeClass (int classIndex, std::vector<uint8_t>& frameMask, std::vector<DecodedEvent>& events) const;
    bool isGhostSnare (const DecodedEvent& event) const;
};
