// The note editor's layers and model notifications: building, showing, hiding and
// naming layers, the editing layer, rebinding on new results, the gauges of the edited
// track's jobs, the listeners and the delayed layer rebuild.

#include "tests/noteeditor/NoteEditorTestSupport.h"

#include "analysis/DrumDecoder.h"
#include "analysis/SpectrogramBlock2d.h"
#include "analysis/SpectrogramGaborator.h"
#include "model/AnalysisKey.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/support/MessagePump.h"
#include "ui/ProgressGaugeGuiAttachment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lyrax::test
{
namespace
{
    /** A spectrogram of one second of a 440 Hz tone, named and placed as a clip's. */
    std::shared_ptr<SpectrogramGaborator> makeSpectrogram (const juce::String& name, double start = 0.0,
                                                           double length = 10.0)
    {
        // The tone holds 48000 samples, one second, however long the clip is. Where the image lies
        // in time is set separately below, from start and length.
        constexpr double rate = 48000.0;
        std::vector<float> tone (static_cast<size_t> (rate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
        auto spectrogram = std::make_shared<SpectrogramGaborator> (name, juce::Colours::orange);
        spectrogram->ProcessAudio (tone.data(), static_cast<int> (tone.size()), rate, 108, 512, 440.0, 0.0f,
                                   juce::Colours::orange);
        // The first call takes times on the song's line and the second takes times counted from
        // the clip's own start. With start 5.0 and length 5.0 the image lies from 5.0 to 10.0 and
        // shows its section 0.0 to 5.0.
        spectrogram->SetStartEndTime (start, start + length);
        spectrogram->SetSubsectionStartEndTime (0.0, length);
        return spectrogram;
    }

    /** Pitched results whose "note" matrix makes an activation layer. */
    std::shared_ptr<AAudioToPitch::OutputResults> makePitchedResultsWithActivations (const std::vector<FixtureNote>& notes)
    {
        auto results = makeNoteResults (notes, false);
        // Without this entry the results give a note layer only. The tests check which layers
        // appear and never look at the matrix's values, so it is left unfilled.
        results->activations["note"] = std::make_shared<Block2d<float>> (88, 50);
        return results;
    }

    // The names keep the order of the vector, so a comparison also checks the order of the layers.
    // An empty vector gives an empty string, seen in the expected states as "layers= shown=".
    juce::String join (const std::vector<std::shared_ptr<ViewableLayer>>& layers)
    {
        juce::StringArray names;
        for (const auto& layer : layers)
            names.add (layer->GetName());
        return names.joinIntoString (",");
    }

    class NoteEditorLayersTest : public NoteEditorFixture
    {
    protected:
        /** The editor's layers, shown layers and editing layer, in one line. */
        std::string describe() const
        {
            // The editing layer may be null, which is written as "none". With one note layer the
            // line reads "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi".
            const auto* editing = editor->getEditingLayer();
            return ("layers=" + join (editor->getLayers()) + " shown=" + join (editor->getShownLayers())
                    + " editing=" + (editing != nullptr ? editing->GetName() : juce::String ("none")))
                .toStdString();
        }
    };

    using Lines = std::vector<std::string>;

    // All cases run in turn on one editor and one model. Each is a row with a preparation, one
    // action, the notifications that the action alone must cause and the state it must leave, so a
    // new case needs no code outside the table.
    TEST_F (NoteEditorLayersTest, LayerOperationsAndNotificationsFollowTheEditedTrackOnly)
    {
        struct Case
        {
            const char* what;
            // Notifications caused here are thrown away before the action runs, so the preparation
            // may edit tracks and store results freely.
            std::function<void()> setUp;
            std::function<void()> action;
            // Each line is one call to the recording listener with its two flags in order, so
            // "results true false" is what sendHasResultsNotificaiton (true, false) leaves. An
            // empty list demands that the action notifies nobody.
            Lines transcript;
            std::string state;
        };

        // A function rather than one shared object, so each store asks for results of its own.
        // Sharing one would let a change made through one clip show up in another.
        const auto drums = [] { return makeNoteResults ({ { 1.0f, 1.01f, 36 }, { 2.0f, 2.01f, 38 } }, true); };

        // Tracks added by a case are not taken out again, so later rows must not rely on "drums"
        // being the only track. The reset in the loop below covers the edited track, the clip
        // names and two visibility flags.
        const Case cases[] = {
            { "ShowLayer without results still reports the flags", [] {}, [&] { editor->ShowLayer ("drums|nothing:midi"); }, { "results false false" }, "layers= shown= editing=none" },

            { "the onset kind builds the clip's note layer but no onset layer",
              [&] { store ("drums", "c", drums()); },
              [&] { editor->ShowLayer ("drums|c:onset"); },
              { "results true false", "results true true" },
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },

            { "EditTrack of the edited name changes nothing",
              [&] { store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] { editor->EditTrack ("drums"); },
              {},
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },

            { "EditTrack of the same letters in another case rebuilds",
              [&] {
                  store ("drums", "c", drums());
                  // The owner's clip names are looked up by the exact track name, so "DRUMS" needs
                  // its own entry pointing at the same clip. The state after the action equals the
                  // state before it, so only the two notifications show that the layers were
                  // rebuilt; the case above expects none.
                  owner.clipNames["DRUMS"] = { "drums|c" };
                  editor->EditTrack ("drums");
              },
              [&] { editor->EditTrack ("DRUMS"); },
              { "results true false", "results true true" },
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },

            { "a track that hides its MIDI gets its note layer unshown",
              [&] { store ("drums", "c", drums()); pitchModel.setGroupPropertyBool (0, IDs::ShowMidi, false); },
              [&] { editor->EditTrack ("drums"); },
              { "results true false", "results true true", "results true false" },
              "layers=drums|c:midi shown= editing=none" },

            { "hiding the editing layer beside a spectrogram leaves no editing layer",
              [&] {
                  store ("drums", "c", drums());
                  editor->EditTrack ("drums");
                  // The spectrogram keeps one layer on show after the note layer is hidden. It
                  // must not take over as editing layer, and the hidden note layer must stay in
                  // the list of layers.
                  editor->addSpectrogramLayer ("drums|c", makeSpectrogram ("drums|c:spec"), true);
              },
              [&] { editor->HideLayer ("drums|c:midi"); },
              {},
              "layers=drums|c:midi,drums|c:spec shown=drums|c:spec editing=none" },

            { "EditClip stops at an image layer that comes first",
              [&] {
                  store ("drums", "c", drums());
                  editor->EditTrack ("drums");
                  // Hiding the note layer and showing it again after the spectrogram was added
                  // moves it to the end of the shown list, while the list of all layers keeps its
                  // order. EditClip then meets the image first, which is what this case needs.
                  editor->HideLayer ("drums|c:midi");
                  editor->addSpectrogramLayer ("drums|c", makeSpectrogram ("drums|c:spec"), true);
                  editor->ShowLayer ("drums|c:midi");
                  // Clears the choice made by the earlier calls. Otherwise a note layer could
                  // still be the editing layer at the end without EditClip having chosen it.
                  editor->setEditingLayer (nullptr);
              },
              [&] { editor->EditClip ("c"); },
              {},
              "layers=drums|c:midi,drums|c:spec shown=drums|c:spec,drums|c:midi editing=none" },

            { "EditClip finds the clip's note layer before the images",
              [&] {
                  store ("drums", "c", drums());
                  store ("drums", "d", drums());
                  // EditTrack makes the first clip's note layer the editing layer, so the action
                  // has to move it from "c" to "d" to reach the expected state.
                  editor->EditTrack ("drums");
              },
              [&] { editor->EditClip ("d"); },
              {},
              "layers=drums|c:midi,drums|d:midi shown=drums|c:midi,drums|d:midi editing=drums|d:midi" },

            { "a clip of another track renamed renames nothing",
              [&] {
                  // Both tracks are addressed with a clip called "c". A rename that compared the
                  // clip name alone would wrongly reach the layer of "drums".
                  addTrack ("other", false, false, true);
                  store ("drums", "c", drums());
                  editor->EditTrack ("drums");
              },
              [&] { pitchModel.RenameClip ("other", "c", "renamed"); },
              {},
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },

            { "a clip of the edited track renamed renames its layers",
              [&] { store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] { pitchModel.RenameClip ("drums", "c", "renamed"); },
              {},
              "layers=drums|renamed:midi shown=drums|renamed:midi editing=drums|renamed:midi" },

            { "a second call for existing results builds no second note layer",
              [&] { store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] { editor->addLayersForPitchResults ("drums|c", *pitchModel.GetPitchNoteResultsForClip ("drums|c"), true, true); },
              {},
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },

            { "results of another track change nothing",
              [&] { addTrack ("other", false, false, true); editor->EditTrack ("drums"); },
              [&] { store ("other", "c", drums()); },
              {},
              "layers= shown= editing=none" },

            { "drum results for a clip without a pitch layer add nothing",
              [&] { store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] { store ("drums", "c", drums()); },
              {},
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },

            { "pitched results with activations add only the activation layer",
              [&] { pitchModel.setGroupPropertyBool (0, IDs::ShowNotes, true); store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] { store ("drums", "c", makePitchedResultsWithActivations ({ { 1.0f, 2.0f, 60 } })); },
              { "results true true" },
              "layers=drums|c:midi,drums|c:pitch shown=drums|c:midi,drums|c:pitch editing=drums|c:midi" },

            { "a removed clip takes its layers away",
              [&] {
                  store ("drums", "c", drums());
                  editor->EditTrack ("drums");
                  // The clip now owns a note layer and an image, and removing it must take both.
                  // The listener still hears a single notification.
                  editor->addSpectrogramLayer ("drums|c", makeSpectrogram ("drums|c:spec"), true);
              },
              [&] { pitchModel.RemoveClip ("drums", "c"); },
              { "results false false" },
              "layers= shown= editing=none" },

            { "a renamed track renames the layers it edits",
              [&] { store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] { editor->RenameTrack ("drums", "kit"); },
              {},
              "layers=kit|c:midi shown=kit|c:midi editing=kit|c:midi" },

            { "names without a bar or kind find nothing",
              [&] { store ("drums", "c", drums()); editor->EditTrack ("drums"); },
              [&] {
                  // The four names lack a bar, a kind or both, and the last is empty. The two
                  // ShowLayer calls each notify even though they find nothing, which gives the two
                  // expected lines; HideLayer and RemoveLayer stay silent.
                  editor->ShowLayer ("drums");
                  editor->HideLayer ("nobar");
                  editor->RemoveLayer (":");
                  editor->ShowLayer ("");
              },
              { "results true true", "results true true" },
              "layers=drums|c:midi shown=drums|c:midi editing=drums|c:midi" },
        };

        for (const auto& c : cases)
        {
            // Leaving the track first matters: a case that edits "drums" right after another that
            // did so would otherwise hit the rule that editing the same name changes nothing, and
            // would start with the old layers.
            editor->EditTrack ("");
            // Results stored by earlier cases may still be in the model, but a clip that the owner
            // does not name gets no layer. That is why a case that only edits "drums" can expect
            // an empty list.
            owner.clipNames.clear();
            // One case turns this flag off and another turns the next one on, so both are put back
            // here. They are set while no track is edited, so no layers of the previous case
            // react.
            pitchModel.setGroupPropertyBool (0, IDs::ShowMidi, true);
            pitchModel.setGroupPropertyBool (0, IDs::ShowNotes, false);
            c.setUp();
            // Drops what the reset and the preparation reported, so that the comparison covers the
            // action alone. It has to stay directly before the action.
            listener.transcript.clear();

            c.action();

            // EXPECT lets the remaining cases run after a failure, and the case's text is printed
            // because the line number is the same for all of them.
            EXPECT_EQ (listener.transcript, c.transcript) << c.what;
            EXPECT_EQ (describe(), c.state) << c.what;
        }
    }

    TEST_F (NoteEditorLayersTest, EditTrackShowsNotesThenSpectrogramsAndTheRunningAnalysis)
    {
        // Both flags are set before the track is edited, because EditTrack reads them when it
        // decides which layers to show.
        pitchModel.setGroupPropertyBool (0, IDs::ShowSpectrogram, true);
        pitchModel.setGroupPropertyBool (0, IDs::ShowNotes, true);
        // Clip "a" has activations and so gets two layers, while the drum clip "b" gets one. The
        // expected order follows: the layers of "a", then that of "b", and only then the
        // spectrograms of both clips.
        store ("drums", "a", makePitchedResultsWithActivations ({ { 1.0f, 2.0f, 60 } }));
        store ("drums", "b", makeNoteResults ({ { 5.0f, 5.01f, 36 } }, true));
        pitchModel.SetSpectrogramResultsForClip ("drums|a", makeSpectrogram ("drums|a:spec"));
        pitchModel.SetSpectrogramResultsForClip ("drums|b", makeSpectrogram ("drums|b:spec", 5.0, 5.0));
        // No job notification is sent in this test. The gauge must come from EditTrack finding the
        // track already under analysis.
        owner.analysing.insert ("drums");

        editor->EditTrack ("drums");

        EXPECT_EQ (describe(), "layers=drums|a:midi,drums|a:pitch,drums|b:midi,drums|a:spec,drums|b:spec "
                               "shown=drums|a:midi,drums|a:pitch,drums|b:midi,drums|a:spec,drums|b:spec "
                               "editing=drums|a:midi");
        // ASSERT, because at() on the next line throws when the key is missing.
        ASSERT_EQ (editor->getGuiAttachments().count ("AudioToMidi"), 1u);
        EXPECT_EQ (editor->getGuiAttachments().at ("AudioToMidi")->getParentComponent(), editor.get());

        // The clip's note layer shows outlined while its activation image shows.
        EXPECT_FALSE (noteLayer ("drums|a")->m_drawFilled);
        // In the model the Notes kind stands for the activation images, named "pitch" in the layer
        // list, while the note layers belong to the Midi kind. Hiding the kind through the model
        // also checks that the editor reacts without being called directly.
        pitchModel.SetLayerVisibility (0, PitchModel::LayerType::Notes, false);
        EXPECT_TRUE (noteLayer ("drums|a")->m_drawFilled);
    }

    TEST_F (NoteEditorLayersTest, NewResultsRebindTheNoteLayerAndKeepIt)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        editor->EditTrack ("drums");
        auto* layer = noteLayer ("drums|c");
        ASSERT_NE (layer, nullptr);
        // Selects a note of the old list, so that the empty selection checked below is a result of
        // the new results and not the starting state.
        layer->AddToSelection (layer->GetNoteEvents()->events.front().get(), true);
        // An action that does nothing but succeed, enough to give the undo manager a history that
        // can be lost.
        struct Nothing : juce::UndoableAction
        {
            bool perform() override { return true; }
            bool undo() override { return true; }
        };
        // The undo manager takes ownership of the action, so the plain new needs no matching
        // delete.
        undoManager.perform (new Nothing());
        ASSERT_TRUE (undoManager.canUndo());

        // The last argument, 2.0, must come back as the layer's start time, and the 1.0 set on the
        // next line as its time offset. Both differ from each other, so a mix-up would show.
        auto fresh = makeNoteResults ({ { 3.0f, 3.01f, 38 } }, true, 4.0, 2.0);
        fresh->audioStartSecs = 1.0;
        store ("drums", "c", fresh);

        // The layer must be the same object as before, so pointers to it stay valid; only its
        // contents change. The editing layer at the end of the test relies on the same rule.
        EXPECT_EQ (noteLayer ("drums|c"), layer);
        // Compares the pointers, not the notes: the layer and the stored results must share one
        // list.
        EXPECT_EQ (layer->GetNoteEvents(), pitchModel.GetPitchNoteResultsForClip ("drums|c")->notes);
        EXPECT_TRUE (layer->GetSelection().empty());
        EXPECT_FALSE (undoManager.canUndo());
        EXPECT_EQ (layer->GetStartTime(), 2.0);
        EXPECT_FLOAT_EQ (layer->getTimeOffset(), 1.0f);
        EXPECT_EQ (editor->getEditingLayer(), layer);
    }

    TEST_F (NoteEditorLayersTest, RegeneratedNotesRebindEveryNoteLayerOfTheTrack)
    {
        // One drum clip and one pitched clip, because the two kinds treat their decoder
        // differently when notes are regenerated.
        store ("drums", "a", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        store ("drums", "b", makeNoteResults ({ { 2.0f, 3.0f, 60 } }, false));
        editor->EditTrack ("drums");
        auto* drumDecoder = noteLayer ("drums|a")->GetActivationToNotesAlgo().get();
        auto* pitchedDecoder = noteLayer ("drums|b")->GetActivationToNotesAlgo().get();

        // The lists are replaced directly in the stored results, which tells the editor nothing.
        // The layers keep the old lists until the listener call below.
        for (const auto* clip : { "drums|a", "drums|b" })
            pitchModel.GetPitchNoteResultsForClip (clip)->notes = std::make_shared<NoteEventList>();
        // The track name comes in other letter case and only clip "a" is named, yet both clips
        // must be rebound. The editor therefore matches the track without regard to case and does
        // not limit the work to the named clip.
        pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onNotesRegnerated ("DRUMS", "a"); });

        for (const auto* clip : { "drums|a", "drums|b" })
            EXPECT_EQ (noteLayer (clip)->GetNoteEvents(), pitchModel.GetPitchNoteResultsForClip (clip)->notes) << clip;
        // The drum layer gets a new decoder; the pitched one keeps its own.
        EXPECT_NE (noteLayer ("drums|a")->GetActivationToNotesAlgo().get(), drumDecoder);
        EXPECT_EQ (noteLayer ("drums|b")->GetActivationToNotesAlgo().get(), pitchedDecoder);
    }

    TEST_F (NoteEditorLayersTest, ADrumLayerThatGetsPitchedResultsBecomesPitched)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        editor->EditTrack ("drums");
        auto* layer = noteLayer ("drums|c");
        ASSERT_TRUE (editor->isDrumLayoutActive());

        // Storing pitched results for the same clip converts the existing layer in place, so the
        // pointer taken above is used for the checks.
        store ("drums", "c", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));

        EXPECT_FALSE (layer->m_isDrumLayer);
        EXPECT_EQ (layer->GetToolId(), 0);
        EXPECT_FALSE (editor->isDrumLayoutActive());
        // The cast also gives null when there is no decoder at all, so the next check is needed to
        // show that another kind of decoder took its place.
        EXPECT_EQ (dynamic_cast<DrumDecoder*> (layer->GetActivationToNotesAlgo().get()), nullptr);
        ASSERT_NE (layer->GetActivationToNotesAlgo(), nullptr);
        EXPECT_EQ (layer->GetActivationToNotesAlgo()->GetParams().highestNote, 108);
    }

    TEST_F (NoteEditorLayersTest, ParametersReachTheDecodersOfTheEditedTrack)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));
        editor->EditTrack ("drums");
        auto* layer = noteLayer ("drums|c");
        // A reference into the decoder, not a copy, so the later checks see each change without
        // fetching the parameters again. This holds while the layer keeps the same decoder.
        auto& config = layer->GetActivationToNotesAlgo()->GetParams();

        // An unknown profile falls back to the built-in default; nothing is decoded again.
        const auto notesBefore = layer->GetNoteEvents();
        // A profile is chosen by the text argument, so the number is only a filler here. The
        // unknown name yields a highest note of 127 and a sensitivity of 0.6.
        pitchModel.notifyAlgoParamChange ("drums", PitchModel::LayerType::Midi, PitchModel::AlgoParamId::Profile, 0.0f,
                                          "no such profile");
        EXPECT_EQ (config.highestNote, 127);
        EXPECT_FLOAT_EQ (config.sensitivity, 0.6f);
        EXPECT_EQ (layer->GetNoteEvents(), notesBefore);

        // Another parameter changes the layer and shares its list with the stored results.
        pitchModel.GetPitchNoteResultsForClip ("drums|c")->notes = std::make_shared<NoteEventList>();
        // The stored results were just given a separate empty list, so the equal pointers
        // afterwards prove that this call joined the two again. NoteStart ends up as the decoder's
        // sensitivity, here 0.25.
        pitchModel.notifyAlgoParamChange ("drums", PitchModel::LayerType::Midi, PitchModel::AlgoParamId::NoteStart, 0.25f, {});
        EXPECT_FLOAT_EQ (config.sensitivity, 0.25f);
        EXPECT_EQ (pitchModel.GetPitchNoteResultsForClip ("drums|c")->notes, layer->GetNoteEvents());

        // Another track's parameters change nothing.
        addTrack ("other", false, false, true);
        // The value 0.9 differs from the 0.25 set before, so a decoder that listened to the wrong
        // track would be noticed.
        pitchModel.notifyAlgoParamChange ("other", PitchModel::LayerType::Midi, PitchModel::AlgoParamId::NoteStart, 0.9f, {});
        EXPECT_FLOAT_EQ (config.sensitivity, 0.25f);
    }

    TEST_F (NoteEditorLayersTest, LayerColoursComeFromTheTrackOrTheClipWithAraAndFromTheSettingsWithout)
    {
        auto green = makeNoteResults ({}, true);
        // This clip has a colour of its own, which goes before the track's. The clip "white" is
        // given none here and falls back to the track.
        green->clipColour = 0xff208020;
        store ("drums", "white", makeNoteResults ({}, true));
        store ("drums", "green", green);
        editor->EditTrack ("drums");
        // The track's light blue, darkened as every very bright base colour is.
        EXPECT_EQ (noteLayer ("drums|white")->GetBaseColor(), juce::Colour (0xff9ec6d2));
        EXPECT_EQ (noteLayer ("drums|green")->GetBaseColor(), juce::Colour (0xff208020));

        // The setting is text: eight hexadecimal digits with the alpha first and no prefix, so
        // "ff336699" is the opaque colour 0xff336699.
        settings->StoreAndSave ("MidiNoteColor", "ff336699");
        // The last argument turns ARA off. This editor shares the model with the fixture's own, so
        // both see the same clips and only the source of the colour differs.
        NoteEditor withoutAra (models.playHead, pitchModel, models.viewModel, models.song, *settings, commandManager,
                               undoManager, keyboardState, false);
        withoutAra.EditTrack ("drums");
        // The editor keeps its own shared pointer to the layer, so the plain pointer stays valid
        // after the temporary from findLayer is gone. The green clip is used on purpose: even its
        // own colour must give way to the setting.
        auto* layer = dynamic_cast<NoteLayer*> (withoutAra.findLayer ("drums|green:midi").get());
        ASSERT_NE (layer, nullptr);
        EXPECT_EQ (layer->GetBaseColor(), juce::Colour (0xff336699));
    }

    TEST_F (NoteEditorLayersTest, ADrumLayersDecoderTakesTheTracksSensitivityAndThresholds)
    {
        // Set before the track is edited, because the decoder is given its parameters when the
        // layer is built. The value returns below as the sensitivity of 0.35.
        pitchModel.setGroupPropertyFloat (0, IDs::NoteStart, 0.35f);
        store ("drums", "c", makeNoteResults ({}, true, 7.5));
        editor->EditTrack ("drums");
        auto* decoder = dynamic_cast<DrumDecoder*> (noteLayer ("drums|c")->GetActivationToNotesAlgo().get());
        // The cast fails for a decoder of another kind, and everything below reads through this
        // pointer, so the test has to stop here in that case.
        ASSERT_NE (decoder, nullptr);
        const auto& config = decoder->GetParams();
        EXPECT_EQ (config.lowestNote, 21);
        EXPECT_EQ (config.highestNote, 108);
        EXPECT_FALSE (config.reservedSwitch1);
        EXPECT_FALSE (config.showPitchBendsDefault);
        EXPECT_FLOAT_EQ (config.sensitivity, 0.35f);
        EXPECT_FLOAT_EQ (config.frameThreshold, 0.3f);
        EXPECT_FLOAT_EQ (config.reservedValue, -2.0f);
        EXPECT_EQ (config.minNoteFrames, 5);
        EXPECT_EQ (decoder->hopSize, 512);
        EXPECT_FLOAT_EQ (decoder->activationSampleRate, 44100.0f);
    }

    TEST_F (NoteEditorLayersTest, KeyShadingFollowsTheOtherParameterTwo)
    {
        auto send = [this] (int id, float value) {
            // Takes a plain number and casts it, so that the test can also send an identifier that
            // has nothing to do with the shading. The listeners are called directly and no model
            // property is changed.
            pitchModel.getListeners().call ([id, value] (PitchModel::Listener& l) { l.onOtherParamChanged (static_cast<PitchModel::OtherParamId> (id), value, {}); });
        };
        EXPECT_TRUE (editor->isShowingKeyShading());
        // The shading is on from the start, so a zero under another identifier must leave it on.
        // The same zero under identifier 2 turns it off.
        send (7, 0.0f);
        EXPECT_TRUE (editor->isShowingKeyShading());
        send (2, 0.0f);
        EXPECT_FALSE (editor->isShowingKeyShading());
        // Any switch-over point between 0.0 and 0.5 would pass: the test fixes only that 0.0 means
        // off and 0.5 means on.
        send (2, 0.5f);
        EXPECT_TRUE (editor->isShowingKeyShading());
    }

    //==============================================================================
    class NoteEditorGaugesTest : public NoteEditorFixture
    {
    protected:
        void job (bool added, const juce::String& type, const juce::String& track)
        {
            // Only the listeners are told; no real job runs. The tests can therefore end a job
            // that never began or begin one twice.
            pitchModel.getListeners().call ([&] (PitchModel::Listener& l) { added ? l.onJobAdded (type, track) : l.onJobRemoved (type, track); });
        }

        /** The labels of the gauges that are children of the editor, in child order. */
        std::vector<std::string> shownGauges() const
        {
            std::vector<std::string> labels;
            // Gauges are recognised by their type among the editor's direct children, and their
            // text is taken from the labels directly inside them. New gauges are expected at the
            // end, so the order of the result is the order in which they appeared.
            for (auto* child : editor->getChildren())
                if (dynamic_cast<ProgressGaugeGuiAttachment*> (child) != nullptr)
                    for (auto* part : child->getChildren())
                        if (auto* label = dynamic_cast<juce::Label*> (part))
                            labels.push_back (label->getText().toStdString());
            return labels;
        }
    };

    TEST_F (NoteEditorGaugesTest, OneGaugePerJobTypeOfTheEditedTrack)
    {
        using Labels = std::vector<std::string>;
        editor->EditTrack ("drums");
        addTrack ("other", false, false, true);

        // The track name in capitals still counts as the edited track, while the job of "other"
        // two lines below adds no gauge and does not count towards the "AudioToMidi" jobs of
        // "drums".
        job (true, "AudioToMidi", "DRUMS");
        job (true, "Spectrogram", "drums");
        job (true, "AudioToMidi", "other");
        EXPECT_EQ (shownGauges(), (Labels { "Extracting Drums", "Computing Spectrogram" }));
        // Both gauges sit at the same place, one above the other in child order. The loop covers
        // every child, so it also requires that the editor has no child elsewhere at this point.
        for (auto* child : editor->getChildren())
            EXPECT_EQ (child->getPosition(), juce::Point<int> (1, 2));

        // A second job of a shown type keeps the one gauge until the last job ends.
        job (true, "AudioToMidi", "drums");
        EXPECT_EQ (shownGauges(), (Labels { "Extracting Drums", "Computing Spectrogram" }));
        // Two "AudioToMidi" jobs are running for the track, one announced as "DRUMS" and one as
        // "drums". This end leaves one and the gauge stays; the next leaves none and removes it; a
        // third end finds nothing and must do no harm to the other gauge.
        job (false, "AudioToMidi", "drums");
        EXPECT_EQ (shownGauges(), (Labels { "Extracting Drums", "Computing Spectrogram" }));
        job (false, "AudioToMidi", "drums");
        EXPECT_EQ (shownGauges(), (Labels { "Computing Spectrogram" }));
        job (false, "AudioToMidi", "drums");
        EXPECT_EQ (shownGauges(), (Labels { "Computing Spectrogram" }));

        // Another job type is labelled by its type; another track takes every gauge away,
        // and a job that ends afterwards finds nothing.
        job (true, "Load Audio", "drums");
        EXPECT_EQ (shownGauges(), (Labels { "Computing Spectrogram", "Load Audio" }));
        // The earlier "AudioToMidi" job of "other" was ignored when it was announced and is not
        // remembered. The owner does not report the track as being analysed either, so no gauge
        // appears for it.
        editor->EditTrack ("other");
        EXPECT_EQ (shownGauges(), Labels {});
        EXPECT_TRUE (editor->getGuiAttachments().empty());
        job (false, "Spectrogram", "drums");
        EXPECT_EQ (shownGauges(), Labels {});

        // After the track changed, a new job of a type shown before gets a fresh gauge.
        editor->EditTrack ("drums");
        // Coming back to the track does not restore the old gauge; a new announcement is needed.
        // The count must also start afresh, without traces of the job that ended while the other
        // track was edited.
        job (true, "Spectrogram", "drums");
        EXPECT_EQ (shownGauges(), (Labels { "Computing Spectrogram" }));
    }

    //==============================================================================
    class NoteEditorListenersTest : public NoteEditorFixture
    {
    };

    TEST_F (NoteEditorListenersTest, AListenerLeavingDuringTheCallSkipsNoOther)
    {
        // These live only as long as the test body, while the editor belongs to the fixture and
        // outlives them, so both have to be off its list before the body ends.
        RecordingNoteEditorListener second, third;
        editor->addListener (&second);
        editor->addListener (&third);
        // The first two listeners remove themselves from inside their own callback. In a plain
        // forward loop, taking out entry 0 would move the second listener into its place and the
        // loop would go on with the third, leaving the second uncalled.
        listener.afterRecording = [&] { editor->removeListener (&listener); };
        second.afterRecording = [&] { editor->removeListener (&second); };

        // All three must hear the first call although two leave during it. Only the third is left
        // for the second call, so it alone records two lines.
        editor->sendHasResultsNotificaiton (true, false);
        editor->sendHasResultsNotificaiton (false, false);

        EXPECT_EQ (listener.transcript, (Lines { "results true false" }));
        EXPECT_EQ (second.transcript, (Lines { "results true false" }));
        EXPECT_EQ (third.transcript, (Lines { "results true false", "results false false" }));
        // The third listener never removes itself, so it is taken out by hand before it goes out
        // of scope.
        editor->removeListener (&third);
    }

    TEST_F (NoteEditorListenersTest, TwoEditorsOnOneModelWorkAlone)
    {
        store ("drums", "c", makeNoteResults ({ { 1.0f, 1.01f, 36 } }, true));
        {
            // The inner block ends this editor's life before the checks that follow. It listens to
            // the same model, so its end must take it off the model's listeners; otherwise the
            // later store would call an object that no longer exists.
            NoteEditor second (models.playHead, pitchModel, models.viewModel, models.song, *settings, commandManager,
                               undoManager, keyboardState, true);
            second.EditTrack ("drums");
            EXPECT_NE (second.findLayer ("drums|c:midi"), nullptr);
        }

        // The first editor still hears the model after the second went.
        editor->EditTrack ("drums");
        // Stored after the track is edited, so the layer for "d" can only come from the model's
        // notification, not from EditTrack.
        store ("drums", "d", makeNoteResults ({ { 2.0f, 2.01f, 38 } }, true));
        EXPECT_NE (editor->findLayer ("drums|d:midi"), nullptr);
    }

    TEST_F (NoteEditorListenersTest, TheLayerRebuildRunsOnceAfterTheEditorShowsAndNotWhenHiddenAgain)
    {
        // The track shows its MIDI; the editor holds no layer.
        editor->setVisible (false);
        // Waits out a timer that may still be running from the fixture's set-up, so that the timer
        // seen below was started by the change of visibility.
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->isLayerRebuildTimerRunning(); }));

        editor->setVisible (true);
        // Becoming visible only marks the rebuild and starts the timer. The work waits for the
        // message loop, so both states can be checked before the loop is pumped.
        EXPECT_TRUE (editor->isLayerRebuildPending());
        EXPECT_TRUE (editor->isLayerRebuildTimerRunning());
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->isLayerRebuildTimerRunning(); }));
        EXPECT_FALSE (editor->isLayerRebuildPending());

        // Shown and hidden again before the timer fires: it fires, does nothing, and the
        // rebuild stays pending.
        editor->setVisible (false);
        // This starts the timer, and hiding the editor on the next line does not stop it. When the
        // timer fires, the editor's visibility at that moment decides whether the rebuild runs.
        editor->setVisible (true);
        editor->setVisible (false);
        EXPECT_TRUE (editor->isLayerRebuildTimerRunning());
        ASSERT_TRUE (pumpUntil ([this] { return ! editor->isLayerRebuildTimerRunning(); }));
        // The mark has to survive the idle firing, or the editor would come back later with its
        // layers still missing.
        EXPECT_TRUE (editor->isLayerRebuildPending());

        // Without any shown layer kind nothing starts.
        pitchModel.setGroupPropertyBool (0, IDs::ShowMidi, false);
        // The rebuild was left pending above, yet showing the editor starts no timer, because the
        // track has no layer kind to show.
        editor->setVisible (true);
        EXPECT_FALSE (editor->isLayerRebuildTimerRunning());
    }
} // namespace
} // namespace lyrax::test
