/*
 * Checks how changes to a track's settings travel through PitchModel: sensitivity, profile,
 * algorithm, layer visibility and MIDI playback. The tests prepare a state, empty the records and
 * then call the setters, so the recorder's transcript holds the notifications those calls caused
 * and owner.requests the analyses they asked for. Both are compared as ordered lists, which makes
 * the order of notifications part of what is checked. Track 0 is drums throughout.
 */
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/PitchModelTestBase.h"

#include <gtest/gtest.h>

using namespace lyrax::test;

namespace
{
class PitchModelSettings : public PitchModelTestBase
{
protected:
    PitchModelSettings()
    {
        // These are full track|clip keys, while storeResults takes the bare clip name. The model
        // learns a track's clips from this list, so it decides which clips are decoded again or
        // requested.
        owner.clipNames["drums"] = { "drums|a~1", "drums|b~1" };
    }
};
} // namespace

TEST_F (PitchModelSettings, ANewSensitivityDecodesEveryClipOfTheTrackAgain)
{
    const auto a = storeResults ("a~1");
    const auto b = storeResults ("b~1");
    model.SetNotesEdited (0, true);
    clearRecords();

    model.SetAlgoNoteStart (0, 0.8f, true);

    EXPECT_FLOAT_EQ (model.GetNoteStart (0), 0.8f);
    EXPECT_TRUE (model.getState().getChild (0)[IDs::NoteStart].isDouble());
    for (const auto& results : { a, b })
    {
        // At 0.5 clip a~1 decodes to three notes; at 0.8 one is left. The test still holds the
        // results objects it stored, so the model must update those objects rather than put new
        // ones in their place.
        ASSERT_EQ (results->notes->size(), 1u);
        EXPECT_EQ (results->notes->events[0]->note, 38);
        EXPECT_FLOAT_EQ (results->noteThreshold, 0.8f);
    }
    EXPECT_FALSE (model.GetNotesEdited (0));
    // Both clips are decoded before the edited flag falls, and the parameter change comes last, so
    // a listener that reacts to it already finds the new notes.
    EXPECT_EQ (recorder.transcript, (Lines { "onNotesRegnerated(drums, drums|a~1)", "onNotesRegnerated(drums, drums|b~1)",
                                             "onNotesEdited(drums, false)", "onPitchAlgoParamChanged(drums, 2, 1, 0.8, )" }));

    // Back to the default: the three hits return.
    model.SetAlgoNoteStart (0, 0.5f, true);
    EXPECT_EQ (a->notes->size(), 3u);
}

// b~1 has no results to decode, so only a~1 is regenerated. The test above clears the flag after
// decoding both clips; here one is left out, so the flag stays set and no onNotesEdited line
// appears.
TEST_F (PitchModelSettings, AClipWithoutResultsKeepsTheEditedFlag)
{
    storeResults ("a~1");
    model.SetNotesEdited (0, true);
    clearRecords();

    model.SetAlgoNoteStart (0, 0.8f, true);

    EXPECT_TRUE (model.GetNotesEdited (0));
    EXPECT_EQ (recorder.transcript, (Lines { "onNotesRegnerated(drums, drums|a~1)", "onPitchAlgoParamChanged(drums, 2, 1, 0.8, )" }));
}

TEST_F (PitchModelSettings, AnUnchangedOrUnappliedSensitivityLeavesTheNotesAlone)
{
    const auto a = storeResults ("a~1");
    const auto notesBefore = a->notes;
    clearRecords();

    model.SetAlgoNoteStart (0, 0.5f, true);
    model.SetAlgoNoteStart (3, 0.7f, true);
    EXPECT_TRUE (recorder.transcript.empty());

    model.SetAlgoNoteStart (0, 0.8f, false);
    EXPECT_EQ (a->notes, notesBefore);
    EXPECT_EQ (recorder.transcript, (Lines { "onPitchAlgoParamChanged(drums, 2, 1, 0.8, )" }));

    // Without an owner there are no clips to apply it to.
    model.setDocControllerCallbacks (nullptr);
    model.SetNotesEdited (0, true);
    // The stored value is 0.8 by now, so 0.6 is a real change and gets past the check for equal
    // values. What keeps the notes as they are is the lack of an owner.
    model.SetAlgoNoteStart (0, 0.6f, true);
    EXPECT_EQ (a->notes, notesBefore);
    EXPECT_TRUE (model.GetNotesEdited (0));
}

TEST_F (PitchModelSettings, AProfileBringsItsSensitivityAndPitchBendDefault)
{
    clearRecords();

    model.SetProfileName (0, "grand piano");

    EXPECT_EQ (model.getGroupPropertyString (0, IDs::Profile), "grand piano");
    EXPECT_FLOAT_EQ (model.GetNoteStart (0), 0.65f);
    // The first line carries ac piano, not the name that was set, while the last line repeats
    // grand piano as given.
    EXPECT_EQ (recorder.transcript, (Lines { "onProfileChanged(drums, ac piano)", "onPitchAlgoParamChanged(drums, 2, 1, 0.65, )",
                                             "onPitchAlgoParamChanged(drums, 2, 6, 0, grand piano)" }));

    clearRecords();
    model.SetProfileName (0, "GRAND PIANO");
    EXPECT_TRUE (recorder.transcript.empty());

    // A name without a profile is stored; the default profile supplies the values.
    model.SetProfileName (0, "Banjo");
    EXPECT_EQ (model.getGroupPropertyString (0, IDs::Profile), "Banjo");
    EXPECT_FLOAT_EQ (model.GetNoteStart (0), 0.6f);
    EXPECT_EQ (recorder.transcript, (Lines { "onProfileChanged(drums, null)", "onPitchAlgoParamChanged(drums, 2, 1, 0.6, )",
                                             "onPitchAlgoParamChanged(drums, 2, 6, 0, Banjo)" }));
}

TEST_F (PitchModelSettings, TheAlgorithmIsAlwaysDrumTranscription)
{
    clearRecords();
    model.SetAlgoName (0, "guitar dist", true);
    EXPECT_TRUE (recorder.transcript.empty());
    EXPECT_TRUE (owner.requests.empty());

    // A track that holds another algorithm is brought back to drums.
    storeResults ("a~1");
    model.setGroupPropertyString (0, IDs::PitchAlgoName, "ac piano");
    model.setGroupPropertyBool (0, IDs::ShowNotes, true);
    model.setGroupPropertyFloat (0, IDs::NoteStart, 0.65f);
    clearRecords();

    // The requested name equals the stored one, yet the call still acts. What counts is that the
    // track does not hold derod, not which name is passed.
    model.SetAlgoName (0, "ac piano", true);

    EXPECT_EQ (model.getGroupPropertyString (0, IDs::PitchAlgoName), "derod");
    EXPECT_FLOAT_EQ (model.GetNoteStart (0), 0.5f);
    EXPECT_FALSE (model.IsShowingNotes (0));
    EXPECT_EQ (model.GetPitchNoteResultsForClip ("drums|a~1"), nullptr);
    EXPECT_EQ (recorder.transcript, (Lines { "onPitchAlgoParamChanged(drums, 2, 1, 0.5, )", "onLayerVisibilityChanged(drums, 1, false)",
                                             "onAlgorithmChanged(drums, derod)", "onLayerVisibilityChanged(drums, 2, true)" }));
    // The old results of a~1 were dropped, so both clips need an analysis. The request for the
    // track goes out ahead of those for its clips.
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeTrackCallback(drums)", "onAnalyzeClip(drums, a~1)", "onAnalyzeClip(drums, b~1)" }));
}

TEST_F (PitchModelSettings, LayerSwitchesAskForMissingResultsAndAlwaysAnnounce)
{
    storeResults ("a~1");
    clearRecords();

    model.SetLayerVisibility (0, PitchModel::LayerType::Notes, true); // never on a drum track
    EXPECT_TRUE (recorder.transcript.empty());
    EXPECT_TRUE (owner.requests.empty());

    model.SetLayerVisibility (0, PitchModel::LayerType::Notes, false);
    model.SetLayerVisibility (0, PitchModel::LayerType::Midi, true);
    model.SetLayerVisibility (0, PitchModel::LayerType::Spectrogram, true);
    model.SetLayerVisibility (0, PitchModel::LayerType::Onsets, false);
    model.SetLayerVisibility (-1, PitchModel::LayerType::Midi, true);

    // The number in each line is the layer: 0 spectrogram, 1 notes, 2 MIDI, 3 onsets. The refused
    // first call and the call for track -1 leave no line.
    EXPECT_EQ (recorder.transcript, (Lines { "onLayerVisibilityChanged(drums, 1, false)", "onLayerVisibilityChanged(drums, 2, true)",
                                             "onLayerVisibilityChanged(drums, 0, true)", "onLayerVisibilityChanged(drums, 3, false)" }));
    // Showing MIDI asks just for b~1, because a~1 has stored note results. Showing the spectrogram
    // asks for both clips, because neither has one.
    EXPECT_EQ (owner.requests, (Lines { "onAnalyzeClip(drums, b~1)", "onRequestSpectrogramForClip(drums, a~1)",
                                        "onRequestSpectrogramForClip(drums, b~1)" }));
    EXPECT_TRUE (model.IsShowingSpectrogram (0));
    const auto group = model.getState().getChild (0);
    ASSERT_TRUE (group.hasProperty (IDs::ShowOnsets));
    EXPECT_TRUE (group[IDs::ShowOnsets].isBool());
}

TEST_F (PitchModelSettings, PlayingMidiShowsTheMidiLayerFirst)
{
    model.setGroupPropertyBool (0, IDs::ShowMidi, false);
    clearRecords();

    // The first call turns the hidden layer on before it announces playback, the second changes
    // nothing, and switching playback off again leaves the layer visible.
    model.SetPlayMidi (0, true);
    model.SetPlayMidi (0, true);
    model.SetPlayMidi (0, false);

    EXPECT_TRUE (model.IsShowingMidi (0));
    EXPECT_FALSE (model.IsPlayMidiEnabled (0));
    EXPECT_EQ (recorder.transcript, (Lines { "onLayerVisibilityChanged(drums, 2, true)", "onMidiPlayStateChanged(drums, true)",
                                             "onMidiPlayStateChanged(drums, false)" }));
}
