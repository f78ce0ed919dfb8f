/*
 * Builds inputs for the model tests: drum results whose onset and velocity matrices hold chosen
 * hits, and single notes with an amplitude. It also flattens one field of a note list into a
 * vector, so a test can compare a whole list at once.
 */
#include "tests/model/support/DrumResultsFixture.h"

#include "analysis/DrumTranscription.h"

namespace lyrax::test
{
namespace
{
    /** One field of every note of a list, in list order; empty for no list. */
    template <typename Field>
    std::vector<Field> collect (const std::shared_ptr<NoteEventList>& list, Field NoteEvent::*field)
    {
        // The member pointer is applied to the dereferenced note, since unique_ptr offers no ->*
        // operator.
        std::vector<Field> values;
        if (list != nullptr)
            for (const auto& note : list->events)
                values.push_back ((*note).*field);
        return values;
    }
} // namespace

const std::vector<PlantedHit> kThreeHits { { 0, 20, 0.95f, 0.8f }, { 1, 60, 0.99f, 0.7f }, { 0, 100, 0.92f, 0.8f } };

std::shared_ptr<AAudioToPitch::OutputResults> makeDrumResults (const std::vector<PlantedHit>& hits, int frames)
{
    auto onset = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, frames);
    auto velocity = std::make_shared<Block2d<float>> (DrumTranscription::kNumClasses, frames);
    // Class and frame must lie inside the matrices. Two hits on the same cell do not add up; the
    // later one replaces the earlier.
    for (const auto& hit : hits)
    {
        onset->at (hit.classIndex, hit.frame) = hit.onset;
        velocity->at (hit.classIndex, hit.frame) = hit.velocity;
    }

    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->activations["onset"] = onset;
    results->activations["velocity"] = velocity;
    results->isDrumResult = true;
    // 512.0 makes this floating-point arithmetic: 200 frames give 102400 / 44100, about 2.32 s.
    results->clipLengthSecs = frames * 512.0 / 44100.0;
    results->timelineEndSecs = results->clipLengthSecs;
    results->audioEndSecs = results->clipLengthSecs;
    return results;
}

std::vector<float> noteStarts (const std::shared_ptr<NoteEventList>& list)
{
    return collect (list, &NoteEvent::startSecs);
}

std::vector<int> noteNumbers (const std::shared_ptr<NoteEventList>& list)
{
    return collect (list, &NoteEvent::note);
}

std::unique_ptr<NoteEvent> makeNote (float start, float end, int note, float amplitude)
{
    auto event = std::make_unique<NoteEvent>();
    event->startSecs = start;
    event->endSecs = end;
    event->note = note;
    event->amplitude = amplitude;
    return event;
}
} // namespace lyrax::test
