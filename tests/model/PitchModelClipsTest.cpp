/*
 * Checks how PitchModel keeps analysis results in step with clips that are added, removed,
 * renamed, coloured and copied. Adding a clip takes one of three paths: its own stored results
 * move to the new times, results of the same audio on the same track are cloned, or the owner is
 * asked for an analysis. The tests compare two logs, owner.requests for work asked of the owner
 * and recorder.transcript for listener events in order. clearRecords() empties both, so it has to
 * come after the setup whose entries should not count.
 */
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/model/support/PitchModelTestBase.h"

#include <gtest/gtest.h>

using namespace lyrax::test;

namespace
{
// Adds perc at index 1 beside drums at index 0, so that tests can show what stays within one
// track. The records of adding it are cleared because whole transcripts are compared.
class PitchModelClips : public PitchModelTestBase
{
protected:
    PitchModelClips()
    {
        model.AddGroup ("perc", "Perc", false, false, true, juce::Colours::orange);
        clearRecords();
    }
};
} // namespace

TEST_F (PitchModelClips, ANewClipOfNewAudioIsSentForAnalysis)
{
    // After track and clip come start and end on the timeline, then start and end within the
    // audio, in seconds: audio 0 to 2 s is placed at 10 to 12 s.
    model.AddClip ("drums", "a~1", 10.0, 12.0, 0.0, 2.0);

    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeClip(drums, a~1)" }));
    EXPECT_EQ (recorder.transcript, (Lines { "onClipAdded(drums, a~1, 10, 12)" }));
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), nullptr);
}

TEST_F (PitchModelClips, AddingAClipAgainMovesItsResultsToTheNewTimes)
{
    // storeResults hands back the very object the model holds, so the checks below see it change
    // in place.
    const auto results = storeResults ("a~1");
    ASSERT_EQ (results->notes->size(), 3u);
    clearRecords();

    // The new window shows only the first 0.5 s of the audio, which holds the first kick.
    model.AddClip ("drums", "a~1", 10.0, 10.5, 0.0, 0.5);

    EXPECT_DOUBLE_EQ (results->timelineStartSecs, 10.0);
    EXPECT_DOUBLE_EQ (results->timelineEndSecs, 10.5);
    EXPECT_DOUBLE_EQ (results->audioEndSecs, 0.5);
    EXPECT_EQ (results->notes->size(), 1u);
    EXPECT_TRUE (owner.requests.empty());
    // The results event comes before onClipAdded, so a listener that hears of the clip can already
    // fetch results that fit its new times.
    EXPECT_EQ (recorder.transcript,
               (Lines { "onPitchResultsGenerated(drums|a~1, true, false)", "onClipAdded(drums, a~1, 10, 10.5)" }));
}

TEST_F (PitchModelClips, AClipOfTheSameAudioOnTheTrackIsClonedNotAnalysed)
{
    const auto source = storeResults ("a~1");
    source->clipColour = 0xff336699;
    source->extraValue = 1.5f;
    // Raised so that the onNotesEdited(drums, false) at the head of the transcript shows the clone
    // clearing it.
    model.SetNotesEdited (0, true);
    clearRecords();

    model.AddClip ("drums", "a~2", 20.0, 22.3, 0.0, 2.3);

    const auto clone = model.GetPitchNoteResultsForClip ("drums|a~2");
    ASSERT_NE (clone, nullptr);
    EXPECT_NE (clone, source);
    // Each clip filters its notes to its own window, so a shared list would let one clip change
    // the notes of the other. The activations below are compared as pointers instead.
    EXPECT_NE (clone->notes, source->notes);
    EXPECT_EQ (noteStarts (clone->notes), noteStarts (source->notes));
    EXPECT_EQ (clone->activations.at ("onset"), source->activations.at ("onset")) << "matrices are shared";
    EXPECT_DOUBLE_EQ (clone->timelineStartSecs, 20.0);
    EXPECT_DOUBLE_EQ (clone->audioEndSecs, 2.3);
    EXPECT_EQ (clone->clipColour, 0xff336699u);
    EXPECT_FLOAT_EQ (clone->extraValue, 1.5f);
    EXPECT_DOUBLE_EQ (source->timelineStartSecs, 0.0) << "the source keeps its times";

    EXPECT_TRUE (owner.requests.empty());
    EXPECT_EQ (recorder.transcript, (Lines { "onNotesEdited(drums, false)", "onPitchResultsGenerated(drums|a~2, true, false)",
                                             "onClipAdded(drums, a~2, 20, 22.3)" }));
}

TEST_F (PitchModelClips, ResultsAreNotClonedAcrossTracksOrWithoutAnOwner)
{
    storeResults ("a~1");
    clearRecords();

    // The results of a~1 belong to drums, so perc has to ask for its own analysis.
    model.AddClip ("perc", "a~2", 0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeClip(perc, a~2)" }));
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("perc|a~2"), nullptr);

    // Without an owner the clip is still added and announced, but a~1 on the same track is not
    // used as a source either.
    model.setDocControllerCallbacks (nullptr);
    model.AddClip ("drums", "a~3", 0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~3"), nullptr);
    EXPECT_EQ (recorder.transcript, (Lines { "onClipAdded(perc, a~2, 0, 1)", "onClipAdded(drums, a~3, 0, 1)" }));
}

TEST_F (PitchModelClips, ASiblingWhoseResultsWereDroppedLeadsToAnAnalysis)
{
    storeResults ("a~1");
    // Drops the results of a~1. A clip of the same audio is then not enough to clone from, and a~2
    // needs an analysis.
    model.ReAnalyzePitches ("drums");
    clearRecords();

    model.AddClip ("drums", "a~2", 0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeClip(drums, a~2)" }));
}

TEST_F (PitchModelClips, AShownSpectrogramThatIsMissingIsRequested)
{
    model.setGroupPropertyBool (0, IDs::ShowSpectrogram, true);

    model.AddClip ("drums", "a~1", 0.0, 1.0, 0.0, 1.0);
    // The spectrogram is a request of its own, sent after the one for the analysis.
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeClip(drums, a~1)", "onRequestSpectrogramForClip(drums, a~1)" }));
}

TEST_F (PitchModelClips, RemovingAClipKeepsItsResults)
{
    const auto results = storeResults ("a~1");
    clearRecords();

    model.RemoveClip ("drums", "a~1");
    EXPECT_EQ (recorder.transcript, (Lines { "onClipRemoved(drums, a~1)" }));
    // Results outlive the clip, so adding it again under the same name can move them instead of
    // asking for a new analysis.
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), results);
}

TEST_F (PitchModelClips, RenamingAClipMovesItsEntriesOfTheExactTrack)
{
    const auto results = storeResults ("a~1");
    const auto other = storeResults ("a~1", "perc");
    clearRecords();

    // A rename to the same name counts as no change and is not announced.
    model.RenameClip ("drums", "a~1", "a~1");
    EXPECT_TRUE (recorder.transcript.empty());

    model.RenameClip ("drums", "a~1", "b~7");
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), nullptr);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|b~7"), results);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("perc|a~1"), other);
    EXPECT_EQ (recorder.transcript, (Lines { "onClipRenamed(drums, a~1, b~7)" }));

    model.RenameClip ("Drums", "b~7", "c~1"); // track names match exactly here
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|b~7"), results);
}

TEST_F (PitchModelClips, ColouringAClipStoresTheColourOnceAndAnnouncesIt)
{
    // A clip without results has nowhere to keep the colour, so the call stays silent.
    model.SetClipColor ("drums", "none", juce::Colours::blue);
    EXPECT_TRUE (recorder.transcript.empty());

    const auto results = storeResults ("a~1");
    clearRecords();

    model.SetClipColor ("drums", "a~1", juce::Colour (0xff204060));
    // The second call finds the colour already stored, hence one event for two calls.
    model.SetClipColor ("drums", "a~1", juce::Colour (0xff204060));

    EXPECT_EQ (results->clipColour, 0xff204060u);
    EXPECT_EQ (recorder.transcript, (Lines { "onClipColorChanged(drums, a~1, FF204060)" }));
    EXPECT_TRUE (owner.requests.empty());
}

TEST_F (PitchModelClips, CopyingResultsNeedsTwoTracksAndADifferentTarget)
{
    const auto source = storeResults ("a~1");

    struct Case
    {
        const char* from;
        const char* to;
        const char* clip;
        const char* newClip;
        const char* copiedLayer; // nullptr: nothing is copied
    };
    // An empty newClip keeps the clip name. A copy needs results at the source, a target track the
    // model knows, and a target that differs in track or clip name. So drums to drums works only
    // with b~1, and keys, which is no track here, fails on either side.
    const Case cases[] = {
        { "drums", "drums", "a~1", "", nullptr },
        { "drums", "drums", "a~1", "a~1", nullptr },
        { "drums", "keys", "a~1", "", nullptr },
        { "keys", "drums", "a~1", "b~1", nullptr },
        { "drums", "drums", "a~1", "b~1", "drums|b~1" },
        { "drums", "perc", "a~1", "", "perc|a~1" },
        { "drums", "Drums", "a~1", "", "Drums|a~1" }, // names differ in case: a copy under the exact name
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.from) + " -> " + c.to + " " + c.clip + " " + c.newClip);
        model.CopyClipResultsToTrack (c.from, c.to, c.clip, c.newClip);
        // Cases that copy nothing are checked together by the entry count after the loop, where
        // one stray copy would make it 5.
        if (c.copiedLayer == nullptr)
            continue;

        const auto copy = model.GetPitchNoteResultsForClip (c.copiedLayer);
        ASSERT_NE (copy, nullptr);
        EXPECT_NE (copy, source);
        EXPECT_NE (copy->notes, source->notes);
        EXPECT_EQ (noteStarts (copy->notes), noteStarts (source->notes));
        EXPECT_EQ (copy->activations.at ("velocity"), source->activations.at ("velocity"));
    }

    EXPECT_EQ (model.getResultsCache().entries.size(), 4u); // the source and three copies
}

TEST_F (PitchModelClips, CopyingIsSilentAndCarriesTheEditedFlagOver)
{
    storeResults ("a~1");
    model.SetNotesEdited (0, true);
    clearRecords();

    model.CopyClipResultsToTrack ("drums", "perc", "a~1", "");
    EXPECT_TRUE (model.GetNotesEdited (1));
    // Checked on the state itself, because a stored 1 or 1.0 would also read as true.
    EXPECT_TRUE (model.getState().getChild (1)[IDs::NotesEdited].isBool());
    EXPECT_TRUE (recorder.transcript.empty());

    // The target's own flag counts as well.
    model.SetNotesEdited (0, false);
    model.CopyClipResultsToTrack ("drums", "perc", "a~1", "a~9");
    // False from drums and true from perc give true. Overwriting the flag would lose the fact that
    // perc holds edited notes.
    EXPECT_TRUE (model.GetNotesEdited (1));
}

TEST_F (PitchModelClips, ReanalysingDropsTheTracksNoteResultsWhateverTheCase)
{
    storeResults ("a~1");
    const auto other = storeResults ("a~1", "perc");
    clearRecords();

    model.ReAnalyzePitches ("DRUMS");

    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), nullptr);
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("perc|a~1"), other);
    // The track is found without regard to case, unlike in RenameClip, and the owner receives the
    // name as it was passed in.
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeTrackCallback(DRUMS)" }));
}

TEST_F (PitchModelClips, AsksOnlyForTheMissingResultsOfATrack)
{
    storeResults ("a~1");
    // a~1 has results, b~1 has none, nobar has no bar and so names no clip, and c~1:midi has to
    // lose its kind before it is asked for.
    owner.clipNames["drums"] = { "drums|a~1", "drums|b~1", "nobar", "drums|c~1:midi" };
    clearRecords();

    model.RequestPitchNoteResultsIfNotAvailable ("drums");
    model.RequestPitchNoteResultsIfNotAvailable ("");
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeClip(drums, b~1)", "onAnalyzeClip(drums, c~1)" }));

    owner.requests.clear();
    // Note results do not count as a spectrogram, so a~1 is asked for this time as well.
    model.RequestSpectrogramForTrackIfNotAvailable ("drums");
    EXPECT_EQ (owner.requests, (Lines { "onRequestSpectrogramForClip(drums, a~1)", "onRequestSpectrogramForClip(drums, b~1)",
                                        "onRequestSpectrogramForClip(drums, c~1)" }));

    owner.requests.clear();
    // With no owner to ask, all three calls have to pass without effect on the log.
    model.setDocControllerCallbacks (nullptr);
    model.RequestPitchNoteResultsIfNotAvailable ("drums");
    model.RequestSpectrogramForTrackIfNotAvailable ("drums");
    model.ReAnalyzePitches ("drums");
    EXPECT_TRUE (owner.requests.empty());
}
