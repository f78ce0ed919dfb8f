/*
 * Checks how PitchModel stores analysis results and sorts their notes into visible and hidden
 * ones. SetPitchNoteResultsForClip files the results under a key, decodes or splits them again
 * where origin and settings call for it, and may announce them. thresholdNoteEvents applies
 * changed settings later, either by decoding the activation matrices of drum results or by
 * splitting the notes of other results by amplitude. The model works in place on the shared
 * results object, so the tests keep the pointer they passed in and read the outcome from it.
 */
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/model/support/PitchModelTestBase.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lyrax::test;

namespace
{
// Place of the kick in the nine class thresholds. Raising this entry thins out the notes numbered
// 36.
constexpr int kKick = 0;

// The 1 makes this an announced key. With 0 in its place, as used further down, results are stored
// without onPitchResultsGenerated and cannot be reached by layer name.
AnalysisKey noteKey (const std::string& clip, const std::string& track = "drums")
{
    return { clip, track, 1, AnalysisKey::kNoteResults };
}

using PitchModelResults = PitchModelTestBase;
} // namespace

TEST_F (PitchModelResults, FreshDrumResultsAreDecodedFilteredToTheWindowAndAnnounced)
{
    model.SetNotesEdited (0, true);
    recorder.transcript.clear();

    // The window ends at 1 s: the kick at frame 100 (1.16 s) lies outside it.
    auto results = makeDrumResults (kThreeHits);
    results->timelineEndSecs = 1.0;
    results->audioEndSecs = 1.0;
    model.SetPitchNoteResultsForClip (noteKey ("a~1"), results, PitchModel::NoteResultsOrigin::Analysed);

    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), results);
    EXPECT_EQ (noteNumbers (results->notes), (std::vector<int> { 36, 38 }));
    // The late kick is moved to the hidden list, not deleted.
    EXPECT_EQ (noteNumbers (results->hiddenNotes), (std::vector<int> { 36 }));
    EXPECT_FLOAT_EQ (results->noteThreshold, 0.5f);
    ASSERT_TRUE (results->classThresholdsUsed.has_value());
    // Decoding notes down the settings it used along with the notes.
    EXPECT_EQ (*results->classThresholdsUsed, DrumTranscription::kDefaultClassThresholds);
    EXPECT_FALSE (model.GetNotesEdited (0));
    EXPECT_EQ (recorder.transcript, (Lines { "onNotesEdited(drums, false)", "onPitchResultsGenerated(drums|a~1, true, false)" }));
}

TEST_F (PitchModelResults, DecidesFromOriginAndSettingsWhetherToDecodeAgain)
{
    std::array<float, 9> refined = DrumTranscription::kDefaultClassThresholds;
    refined[kKick] = 0.93f; // the kick at 0.92 no longer passes, the one at 0.95 does

    struct Case
    {
        const char* what;
        PitchModel::NoteResultsOrigin origin;
        bool withNotes;
        bool refinedTrack;
        bool decoded;
    };
    // Analysed results are decoded again if they have no notes or if the thresholds of the track
    // differ from those behind the notes. Restored notes stand as they were saved whatever the
    // thresholds, and only missing ones are decoded.
    const Case cases[] = {
        { "analysed, made with the current settings", PitchModel::NoteResultsOrigin::Analysed, true, false, false },
        { "analysed, made with other thresholds", PitchModel::NoteResultsOrigin::Analysed, true, true, true },
        { "analysed, without notes", PitchModel::NoteResultsOrigin::Analysed, false, false, true },
        { "restored with notes, other thresholds", PitchModel::NoteResultsOrigin::Restored, true, true, false },
        { "restored without notes", PitchModel::NoteResultsOrigin::Restored, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one model, so the thresholds of the case before have to go first.
        model.removeDrumClassThresholds ("drums");
        if (c.refinedTrack)
            model.setDrumClassThresholds ("drums", refined);

        // Saved notes that no decoder would make: a single hit at 0.5 s.
        auto results = makeDrumResults (kThreeHits);
        if (c.withNotes)
        {
            results->notes = std::make_shared<NoteEventList>();
            results->notes->Insert (makeNote (0.5f, 0.51f, 49));
            // Equal to the sensitivity of the track, which leaves the class thresholds as the only
            // thing that can make these notes outdated.
            results->noteThreshold = 0.5f;
        }

        model.SetPitchNoteResultsForClip (noteKey ("a~1"), results, c.origin);

        // Decoding gives 36, 38, 36 with the default thresholds. A kick threshold of 0.93 drops
        // the later kick and leaves 36, 38. A lone 49 means that the notes were not touched.
        EXPECT_EQ (noteNumbers (results->notes), c.decoded ? (c.refinedTrack ? std::vector<int> { 36, 38 } : std::vector<int> { 36, 38, 36 })
                                                           : std::vector<int> { 49 });
    }
}

TEST_F (PitchModelResults, RestoredResultsKeepTheEditedFlagAndSilentKeysAnnounceNothing)
{
    model.SetNotesEdited (0, true);
    recorder.transcript.clear();

    model.SetPitchNoteResultsForClip (noteKey ("a~1"), makeDrumResults (kThreeHits), PitchModel::NoteResultsOrigin::Restored);
    EXPECT_TRUE (model.GetNotesEdited (0));

    // The 0 silences only onPitchResultsGenerated. Fresh results still clear the edited flag of
    // the track, and that change is announced.
    model.SetPitchNoteResultsForClip ({ "b~1", "drums", 0, AnalysisKey::kNoteResults }, makeDrumResults (kThreeHits),
                                      PitchModel::NoteResultsOrigin::Analysed);
    EXPECT_FALSE (model.GetNotesEdited (0));
    EXPECT_EQ (recorder.transcript, (Lines { "onPitchResultsGenerated(drums|a~1, true, false)", "onNotesEdited(drums, false)" }));
    EXPECT_EQ (model.getResultsCache().entries.count ({ "b~1", "drums", 0, AnalysisKey::kNoteResults }), 1u);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|b~1"), nullptr) << "layer names address announced keys only";
}

TEST_F (PitchModelResults, ResultsOfAnUnknownTrackAreStoredAsTheyAre)
{
    auto results = makeDrumResults (kThreeHits);
    model.SetPitchNoteResultsForClip (noteKey ("a~1", "keys"), results, PitchModel::NoteResultsOrigin::Analysed);

    EXPECT_EQ (model.GetPitchNoteResultsForClip ("keys|a~1:midi"), results);
    // keys is not a track of the model, so there are no settings to decode with and the notes stay
    // null.
    EXPECT_EQ (results->notes, nullptr);
    EXPECT_EQ (recorder.transcript, (Lines { "onPitchResultsGenerated(keys|a~1, false, false)" }));
}

TEST_F (PitchModelResults, LooksResultsUpByLayerNameWithTheExactClipAndTrack)
{
    auto results = makeDrumResults (kThreeHits);
    model.SetPitchNoteResultsForClip (noteKey ("a~1"), results, PitchModel::NoteResultsOrigin::Restored);

    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), results);
    // The kind plays no part in this lookup: :spec leads to the same note results, while
    // spectrograms are looked up on their own below.
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1:spec"), results);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("Drums|a~1"), nullptr);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|A~1"), nullptr);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums"), nullptr);
    EXPECT_EQ (model.GetSpectrogramResultsForClip ("drums", "a~1"), nullptr);
}

TEST_F (PitchModelResults, DecodingADrumClipTwiceGivesEqualNotes)
{
    auto results = makeDrumResults (kThreeHits);
    model.SetPitchNoteResultsForClip (noteKey ("a~1"), results, PitchModel::NoteResultsOrigin::Analysed);
    // Holds on to the first list, because decoding puts a new one in its place instead of changing
    // the old.
    const auto firstList = results->notes;

    // Drum results are decoded again even though no setting has changed, unlike the amplitude
    // split, which returns false for an unchanged threshold.
    ASSERT_TRUE (model.thresholdNoteEvents ("drums|a~1"));
    EXPECT_NE (results->notes, firstList);
    EXPECT_EQ (noteStarts (results->notes), noteStarts (firstList));
    EXPECT_EQ (noteNumbers (results->notes), noteNumbers (firstList));
    ASSERT_NE (results->hiddenNotes, nullptr);
    EXPECT_TRUE (results->hiddenNotes->empty());
}

TEST_F (PitchModelResults, RefinedClassThresholdsTakeEffectWhenTheClipIsDecodedAgain)
{
    const auto results = storeResults ("a~1");
    ASSERT_EQ (noteNumbers (results->notes), (std::vector<int> { 36, 38, 36 }));

    auto refined = DrumTranscription::kDefaultClassThresholds;
    refined[kKick] = 0.93f;
    model.setDrumClassThresholds ("drums", refined);
    ASSERT_TRUE (model.thresholdNoteEvents ("drums|a~1"));
    EXPECT_EQ (noteNumbers (results->notes), (std::vector<int> { 36, 38 }));
    EXPECT_EQ (results->classThresholdsUsed, refined);

    // A threshold out of range makes the decoder give nothing until it is valid again.
    refined[4] = 0.9995f;
    model.setDrumClassThresholds ("drums", refined);
    // True means that the decoding ran, not that it found notes.
    ASSERT_TRUE (model.thresholdNoteEvents ("drums|a~1"));
    EXPECT_TRUE (results->notes->empty());
}

TEST_F (PitchModelResults, DoesNotDecodeWithoutResultsTrackOrMatrices)
{
    EXPECT_FALSE (model.thresholdNoteEvents ("drums|none"));

    // The results are there, but keys is not a track and so has no thresholds to apply.
    model.SetPitchNoteResultsForClip (noteKey ("a~1", "keys"), makeDrumResults (kThreeHits), PitchModel::NoteResultsOrigin::Restored);
    EXPECT_FALSE (model.thresholdNoteEvents ("keys|a~1"));

    auto withoutVelocity = makeDrumResults (kThreeHits);
    // One matrix missing is enough to refuse. The next case has every matrix, but its onset holds
    // no data, and that has to be refused as well.
    withoutVelocity->activations.erase ("velocity");
    model.SetPitchNoteResultsForClip (noteKey ("b~1"), withoutVelocity, PitchModel::NoteResultsOrigin::Restored);
    EXPECT_FALSE (model.thresholdNoteEvents ("drums|b~1"));

    auto emptyOnset = makeDrumResults (kThreeHits);
    emptyOnset->activations["onset"] = std::make_shared<Block2d<float>>();
    model.SetPitchNoteResultsForClip (noteKey ("c~1"), emptyOnset, PitchModel::NoteResultsOrigin::Restored);
    EXPECT_FALSE (model.thresholdNoteEvents ("drums|c~1"));
}

TEST_F (PitchModelResults, OtherResultsAreSplitAgainByAmplitudeAtTheTrackSensitivity)
{
    // Window 0 .. 2 s; the note at 3 s lies outside it.
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->notes = std::make_shared<NoteEventList>();
    results->notes->Insert (makeNote (0.1f, 0.2f, 60, 0.3f));
    results->notes->Insert (makeNote (0.4f, 0.5f, 61, 0.6f));
    results->notes->Insert (makeNote (0.7f, 0.8f, 62, 0.9f));
    results->notes->Insert (makeNote (3.0f, 3.1f, 63, 0.9f));
    results->noteThreshold = 0.1f;
    results->timelineEndSecs = 2.0;
    results->audioEndSecs = 2.0;

    // Never current: stored fresh, the split moves the quiet note out at 0.5, then the
    // window hides the late one.
    model.SetPitchNoteResultsForClip (noteKey ("p~1"), results, PitchModel::NoteResultsOrigin::Analysed);
    // At 0.5 the amplitude of 0.3 hides note 60. Note 63 passes with 0.9 but starts at 3 s, beyond
    // the window that ends at 2 s.
    EXPECT_EQ (noteNumbers (results->notes), (std::vector<int> { 61, 62 }));
    EXPECT_FLOAT_EQ (results->noteThreshold, 0.5f);
    EXPECT_FALSE (model.thresholdNoteEvents ("drums|p~1")) << "same threshold: nothing to do";

    // Lowering the threshold below every hidden amplitude shows them all again, even the
    // one outside the window, until the next window filter.
    model.setGroupPropertyFloat (0, IDs::NoteStart, 0.2f);
    EXPECT_TRUE (model.thresholdNoteEvents ("drums|p~1"));
    EXPECT_EQ (noteNumbers (results->notes), (std::vector<int> { 60, 61, 62, 63 }));
    // The list keeps its notes in events and in endSorted, so a note that moves has to enter or
    // leave both.
    EXPECT_EQ (results->notes->endSorted.size(), 4u);
    EXPECT_TRUE (results->hiddenNotes->empty());

    // The amplitude split does not look at the window, so the filter has to run afterwards to hide
    // note 63 again.
    model.FilterNoteEventsInSubsection ("drums|p~1");
    EXPECT_EQ (noteNumbers (results->notes), (std::vector<int> { 60, 61, 62 }));

    // Raising it moves the quiet notes out; a NaN changes nothing.
    model.setGroupPropertyFloat (0, IDs::NoteStart, 0.7f);
    EXPECT_TRUE (model.thresholdNoteEvents ("drums|p~1"));
    // 0.3 and 0.6 fall below 0.7. Note 63 has 0.9 but stays hidden, as raising the threshold
    // brings nothing back.
    EXPECT_EQ (noteNumbers (results->notes), (std::vector<int> { 62 }));
    EXPECT_EQ (results->notes->endSorted.size(), 1u);
    // NaN is unequal to every number, so a plain comparison with the last threshold would take it
    // for a change.
    model.setGroupPropertyFloat (0, IDs::NoteStart, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (model.thresholdNoteEvents ("drums|p~1"));
    EXPECT_FLOAT_EQ (results->noteThreshold, 0.7f);
}

TEST (PitchModelCloning, CloneIsASeparateListWithEqualNotes)
{
    EXPECT_EQ (PitchModel::cloneNoteEventList (nullptr), nullptr);

    auto source = std::make_shared<NoteEventList>();
    auto note = makeNote (0.5f, 1.0f, 38, 0.7f);
    // Offsets and velocity are set by hand, so that a clone which forgot to copy them would be
    // noticed.
    note->pitchOffsets = { 3, -1 };
    note->velocity = 0.25f;
    source->Insert (std::move (note));
    source->Insert (makeNote (0.1f, 0.2f, 36));

    const auto clone = PitchModel::cloneNoteEventList (source);
    ASSERT_NE (clone, nullptr);
    ASSERT_EQ (clone->size(), 2u);
    EXPECT_EQ (clone->endSorted.size(), 2u);
    // Events are ordered by start: the note at 0.1 s went in second but sits at index 0, so index
    // 1 is the one with the offsets. Different pointers show that the notes themselves are copied,
    // not just the list.
    EXPECT_NE (clone->events[1].get(), source->events[1].get());
    EXPECT_EQ (clone->events[1]->pitchOffsets, (std::vector<int8_t> { 3, -1 }));
    EXPECT_FLOAT_EQ (clone->events[1]->velocity, 0.25f);
    EXPECT_FLOAT_EQ (clone->events[1]->amplitude, 0.7f);
    EXPECT_EQ (noteStarts (clone), noteStarts (source));
}
