/*
 * Connects a model to a recording owner and a recording listener, so that a test can act on the
 * model and then read what it asked for and announced.
 */
#include "tests/model/support/PitchModelTestBase.h"

#include "tests/model/support/DrumResultsFixture.h"

namespace lyrax::test
{
PitchModelTestBase::PitchModelTestBase()
{
    model.setDocControllerCallbacks (&owner);
    model.addListener (&recorder);
    model.AddGroup ("drums", "Drums", false, false, true, juce::Colours::orange);
    // Adding the group may already have been recorded, so each test starts from empty records.
    clearRecords();
}

void PitchModelTestBase::clearRecords()
{
    // An afterRecording callback set by a test stays in place.
    recorder.transcript.clear();
    recorder.spectrograms.clear();
    owner.requests.clear();
}

std::shared_ptr<AAudioToPitch::OutputResults> PitchModelTestBase::storeResults (const std::string& clip, const std::string& track)
{
    auto results = makeDrumResults (kThreeHits);
    model.SetPitchNoteResultsForClip ({ clip, track, 1, AnalysisKey::kNoteResults }, results,
                                      PitchModel::NoteResultsOrigin::Analysed);
    return results;
}
} // namespace lyrax::test
