#include "analysis/OVF_Decoder.h"

#include <algorithm>

namespace
{
// Fewer frames than this give no notes.
constexpr int kFewestFrames = 5;

// Room made for candidates before the scan.
constexpr size_t kExpectedCandidates = 1000;

// Notes shorter than this many frames are dropped.
constexpr int kShortestNoteFrames = 2;

// A later onset on the same row is swallowed by a sounding note when it is weaker than
// this share of the note's own onset.
constexpr float kAbsorbRatio = 0.9f;

// The velocity is the mean of three frames around the onset.
constexpr float kOneThird = 0.33333334f;

// Notes that start in the first frames and last at least kEarlyNoteMinFrames get a
// fixed amplitude instead of their onset value.
constexpr int kEarlyNoteLastStartFrame = 3;
constexpr int kEarlyNoteMinFrames = 4;
constexpr float kEarlyNoteAmplitude = 0.7f;

// Frames a note of the given row is scanned before a gap may end it: low notes get a few
// frames, whatever their note activation says.
int minimumScanFrames (int row) noexcept
{
    if (row <= 16)
        return 4;
    if (row <= 24)
        return 3;
    return 0;
}
} // namespace

OVF_Decoder::OVF_Decoder (int hop, float sampleRate, const Config& config, int maxGapFrames, float timeOffsetSecs, int lowestRowNote)
    : APitchActivationsToNotes (hop, sampleRate, config),
      gapFrames (maxGapFrames),
      timeOffsetSeconds (timeOffsetSecs),
      noteOffset (lowestRowNote)
{
}

int OVF_Decoder::GetNumFrames() const
{
    return onsetMatrix != nullptr ? onsetMatrix->numCols : 0;
}

void OVF_Decoder::SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations)
{
    onsetMatrix = findMatrix (activations, "onset");
    noteMatrix = findMatrix (activations, "note");
    velocityMatrix = findMatrix (activations, "velocity");
}

void OVF_Decoder::SetParams (const Config&)
{
}

APitchActivationsToNotes::Config& OVF_Decoder::GetParams()
{
    return decoderConfig;
}

bool OVF_Decoder::canDecode() const
{
    // The matrices may come from saved state: all three must be there, in one shape.
    if (onsetMatrix == nullptr || noteMatrix == nullptr || velocityMatrix == nullptr)
        return false;

    if (! holdsAllValues (*onsetMatrix) || ! holdsAllValues (*noteMatrix) || ! holdsAllValues (*velocityMatrix))
        return false;

    const auto sameShape = [this] (const Block2d<float>& matrix) {
        return matrix.numRows == onsetMatrix->numRows && matrix.numCols == onsetMatrix->numCols;
    };

    return sameShape (*noteMatrix) && sameShape (*velocityMatrix);
}

std::vector<OVF_Decoder::Candidate> OVF_Decoder::findCandidates() const
{
    const int frames = onsetMatrix->numCols;
    std::vector<Candidate> candidates;
    candidates.reserve (kExpectedCandidates);

    for (int row = 0; row < onsetMatrix->numRows; ++row)
    {
        const float* onset = onsetMatrix->getRow (row);
        const float* velocity = velocityMatrix->getRow (row);

        for (int frame = 0; frame < frames; ++frame)
        {
            if (! (onset[frame] > decoderConfig.sensitivity))
                continue;

            const int first = std::clamp (frame - 1, 0, frames - 3);
            candidates.push_back ({ row, frame, onset[frame], (velocity[first] + velocity[first + 1] + velocity[first + 2]) * kOneThird });
        }
    }

    return candidates;
}

void OVF_Decoder::measureLength (std::vector<Candidate>& candidates, size_t index) const
{
    auto& candidate = candidates[index];
    const int frames = onsetMatrix->numCols;
    const int start = candidate.startFrame;
    const float* note = noteMatrix->getRow (candidate.row);

    // The scan ends at the next candidate on the row, or at the end of the matrix.
    const auto limitFrom = [&] (size_t next) {
        return next < candidates.size() && candidates[next].row == candidate.row ? candidates[next].startFrame : frames;
    };

    auto next = index + 1;
    int limit = limitFrom (next);
    const int scanAtLeastTo = start + minimumScanFrames (candidate.row);
    int frame = start;
    int quietFrames = 0;
    int length = 0;

    for (;;)
    {
        while (frame < limit && ! (frame >= scanAtLeastTo && quietFrames > gapFrames))
        {
            quietFrames = note[frame] < decoderConfig.frameThreshold ? quietFrames + 1 : 0;
            ++frame;
        }

        if (frame < limit)
        {
            // Ended by a gap: the note ends after its last sounding frame.
            length = frame - start - quietFrames;
            break;
        }

        if (quietFrames > 0 || limit == frames)
        {
            length = limit - 1 - start - quietFrames;
            break;
        }

        // Still sounding at the next onset of the row: swallow it when it is clearly weaker.
        auto& following = candidates[next];
        if (! (candidate.onset * kAbsorbRatio > following.onset))
        {
            length = limit - 1 - start;
            break;
        }

        following.absorbed = true;
        following.lengthFrames = 0;
        limit = limitFrom (++next);
        quietFrames = 0;
    }

    candidate.lengthFrames = length > 0 ? std::max (length, decoderConfig.minNoteFrames) : 0;
}

std::shared_ptr<NoteEventList> OVF_Decoder::ConvertToNoteEvents() const
{
    auto notes = std::make_shared<NoteEventList>();
    if (! canDecode() || onsetMatrix->numCols < kFewestFrames)
        return notes;

    auto candidates = findCandidates();
    for (size_t i = 0; i < candidates.size(); ++i)
        if (! candidates[i].absorbed)
            measureLength (candidates, i);

    notes->reserve (static_cast<size_t> (std::count_if (candidates.begin(), candidates.end(), [] (const Candidate& candidate) {
        return candidate.lengthFrames >= kShortestNoteFrames;
    })));

    const float secondsPerSample = 1.0f / activationSampleRate;
    const auto frameTime = [&] (int frame) { return static_cast<float> (frame * hopSize) * secondsPerSample + timeOffsetSeconds; };

    for (const auto& candidate : candidates)
    {
        if (candidate.lengthFrames < kShortestNoteFrames)
            continue;

        auto note = std::make_unique<NoteEvent>();
        note->startFrame = candidate.startFrame;
        note->endFrame = candidate.startFrame + candidate.lengthFrames;
        note->note = candidate.row + noteOffset;
        note->velocity = candidate.velocity;
        note->startSecs = frameTime (note->startFrame);
        note->endSecs = frameTime (note->endFrame);
        note->amplitude = candidate.onset;
        notes->events.push_back (std::move (note));
    }

    notes->Sort();

    for (const auto& note : notes->events)
    {
        if (note->startFrame > kEarlyNoteLastStartFrame)
            break;
        if (note->endFrame - note->startFrame >= kEarlyNoteMinFrames)
            note->amplitude = kEarlyNoteAmplitude;
    }

    return notes;
}
