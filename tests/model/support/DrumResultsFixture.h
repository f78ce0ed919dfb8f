#pragma once

#include "model/core/AAudioToPitch.h"

#include <memory>
#include <vector>

namespace lyrax::test
{
/** One drum hit planted in a pair of activation matrices. */
struct PlantedHit
{
    int classIndex = 0;
    int frame = 0;
    float onset = 0.0f;
    float velocity = 0.0f;
};

/** Two kicks and a snare: at sensitivity 0.5 all three pass (threshold 0.9), at 0.8 only
    the snare does (threshold about 0.973). The second kick lies at 1.16 s. */
extern const std::vector<PlantedHit> kThreeHits;

/** Drum results over `frames` frames (512 samples at 44.1 kHz each) with the given hits
    planted in fresh "onset" and "velocity" matrices and no notes yet. The clip window
    covers the whole analysed audio, on the timeline from 0. */
std::shared_ptr<AAudioToPitch::OutputResults> makeDrumResults (const std::vector<PlantedHit>& hits, int frames = 200);

/** The start times of a note list, in list order; empty for no list. */
std::vector<float> noteStarts (const std::shared_ptr<NoteEventList>& list);

/** The MIDI notes of a note list, in list order; empty for no list. */
std::vector<int> noteNumbers (const std::shared_ptr<NoteEventList>& list);

/** A note from `start` to `end` seconds with the given MIDI note and amplitude. */
std::unique_ptr<NoteEvent> makeNote (float start, float end, int note = 60, float amplitude = 1.0f);
} // namespace lyrax::test
