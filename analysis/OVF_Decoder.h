#pragma once

#include "analysis/APitchActivationsToNotes.h"

#include <vector>

/** Turns the "onset", "note" and "velocity" activations of a pitched transcription (one
    row per note from the lowest up, one column per frame) into notes with a start, a
    length and a velocity.

    An onset above the sensitivity starts a candidate note; it lasts while its note row
    stays at or above the frame threshold, allowing gaps of up to `gapFrames` quiet
    frames, and it swallows later onsets on its row that are clearly weaker.

    Of the configuration it reads `sensitivity` (the onset threshold), `frameThreshold`
    and `minNoteFrames`; the owner may change them through GetParams() and decode again.
    One thread at a time; the matrices are only read.
*/
class OVF_Decoder : public APitchActivationsToNotes
{
public:
    /** @param hop            samples per frame
        @param sampleRate     Hz at which frames are counted
        @param config         the decoder configuration
        @param maxGapFrames   quiet frames in a row a note may contain before it ends
        @param timeOffsetSecs seconds added to every start and end time
        @param lowestRowNote  MIDI note of row 0 */
    OVF_Decoder (int hop, float sampleRate, const Config& config, int maxGapFrames, float timeOffsetSecs, int lowestRowNote);

    int GetNumFrames() const override;

    /** Takes "onset", "note" and "velocity". */
    void SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations) override;

    /** Changes nothing: the owner edits the configuration through GetParams(). */
    void SetParams (const Config& config) override;

    Config& GetParams() override;

    /** The decoded notes; empty unless all three matrices are present with the same
        shape and at least 5 frames. */
    std::shared_ptr<NoteEventList> ConvertToNoteEvents() const override;

    int gapFrames = 0;
    float timeOffsetSeconds = 0.0f;
    int noteOffset = 0;
    std::shared_ptr<Block2d<float>> onsetMatrix;
    std::shared_ptr<Block2d<float>> noteMatrix;
    std::shared_ptr<Block2d<float>> velocityMatrix;

private:
    struct Candidate
    {
        int row = 0;
        int startFrame = 0;
        float onset = 0.0f;
        float velocity = 0.0f;
        int lengthFrames = 0;
        bool absorbed = false; ///< swallowed by an earlier, stronger note on its row
    };

    bool canDecode() const;
    std::vector<Candidate> findCandidates() const;
    void measureLength (std::vector<Candidate>& candidates, size_t index) const;
};
