/*
 * Checks the track list of PitchModel: adding and finding tracks, reading and writing their
 * properties, and the notifications that go with a change. Tracks are children of the model's
 * ValueTree and are addressed by index, while colours and drum thresholds are looked up by name.
 * The name rules differ: a track is found ignoring case and by the part before the first bar, but
 * colours and thresholds need the exact name. Listener handling and the note clipboard are covered
 * at the end.
 */
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/model/support/RecordingPitchModelListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lyrax::test::RecordingPitchModelListener;

namespace
{
using Lines = std::vector<std::string>;

const juce::Colour kDrumsColour { 0xff102030 };

class PitchModelTracks : public ::testing::Test
{
protected:
    PitchModelTracks()
    {
        // The recorder listens from the start, so adding a track leaves an onGroupAdded line.
        // Tests that compare later lines clear the transcript first.
        model.addListener (&recorder);
    }

    // Adds a track that shows MIDI but neither spectrogram nor notes, with the upper-cased name as
    // its display name, and returns its index. If the name exists already the model adds nothing,
    // and the index is that of the existing track.
    int addTrack (const juce::String& name, juce::Colour colour = kDrumsColour)
    {
        model.AddGroup (name, name.toUpperCase(), false, false, true, colour);
        return model.GetIndexOfGroup (name);
    }

    PitchModel model;
    RecordingPitchModelListener recorder;
};
} // namespace

TEST_F (PitchModelTracks, NewTrackHoldsTheSixteenPropertiesInOrderAndIsAnnounced)
{
    model.AddGroup ("drums", "Drums", false, false, true, kDrumsColour);

    ASSERT_EQ (model.getState().getNumChildren(), 1);
    const auto group = model.getState().getChild (0);
    EXPECT_EQ (group.getType(), IDs::PitchGroup);

    // The order matters because the XML writes the attributes in the order of the properties. A
    // property inserted in the middle changes the saved text checked below.
    const juce::Identifier expectedOrder[] = { IDs::GroupName, IDs::StemDisplayName, IDs::ShowSpectrogram, IDs::ShowNotes,
                                               IDs::ShowMidi, IDs::PitchAlgoName, IDs::Profile, IDs::NoteStart,
                                               IDs::ShowPitchbends, IDs::PlayAudio, IDs::AudioPlayVol, IDs::AudioPlayPan,
                                               IDs::PlayMidi, IDs::MidiVol, IDs::MidiPan, IDs::NotesEdited };
    ASSERT_EQ (group.getNumProperties(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (group.getPropertyName (i), expectedOrder[i]) << "property " << i;

    // A new track has no such property, so code that reads it must cope with its absence until the
    // onset layer is first switched.
    EXPECT_FALSE (group.hasProperty (IDs::ShowOnsets));
    EXPECT_EQ (group[IDs::GroupName].toString(), "drums");
    EXPECT_EQ (group[IDs::StemDisplayName].toString(), "Drums");
    EXPECT_EQ (group[IDs::PitchAlgoName].toString(), "derod");
    EXPECT_EQ (group[IDs::Profile].toString(), "general");
    EXPECT_TRUE (group[IDs::NoteStart].isDouble());
    EXPECT_DOUBLE_EQ (static_cast<double> (group[IDs::NoteStart]), 0.5);
    EXPECT_TRUE (group[IDs::ShowMidi].isBool());
    EXPECT_TRUE (group[IDs::AudioPlayVol].isDouble());

    // The XML of the tree lists the attributes in the same order.
    EXPECT_EQ (model.getState().toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<PitchViewer><PitchGroup GroupName=\"drums\" StemDisplayName=\"Drums\" ShowSpectrogram=\"0\" "
               "ShowNotes=\"0\" ShowMidi=\"1\" PitchAlgoName=\"derod\" Profile=\"general\" NoteStart=\"0.5\" "
               "ShowPitchbends=\"0\" PlayAudio=\"1\" AudioPlayVol=\"1.0\" AudioPlayPan=\"0.0\" PlayMidi=\"0\" "
               "MidiVol=\"1.0\" MidiPan=\"0.0\" NotesEdited=\"0\"/></PitchViewer>");

    EXPECT_EQ (recorder.transcript,
               (Lines { "onGroupAdded(drums, Drums, FF102030, false, false, true, derod, general, true, false, 1, 0, 1, 0)" }));
}

TEST_F (PitchModelTracks, AddingANameThatExistsInOtherCaseChangesNothing)
{
    addTrack ("derod");
    recorder.transcript.clear();

    // Derod matches derod, so the call must leave the colour, the tree and the listeners alone. A
    // colour entry under the new spelling would belong to no track.
    model.AddGroup ("Derod", "Other", false, false, true, juce::Colours::green);

    EXPECT_EQ (model.getState().getNumChildren(), 1);
    EXPECT_EQ (model.GetColorForGroup (0), kDrumsColour);
    EXPECT_EQ (model.getTrackColours().count ("Derod"), 0u);
    EXPECT_TRUE (recorder.transcript.empty());
}

TEST_F (PitchModelTracks, AKeyWithABarIsRefusedAndLogged)
{
    addTrack ("a");
    recorder.transcript.clear();
    lyrax::test::ScopedLogCapture capture;

    // Lookup cuts a name at its first bar, so a track called a|b could not be found by its own
    // name: the search would end at track a. The key is therefore refused as a whole.
    model.AddGroup ("a|b", "A B", false, false, true, juce::Colours::green);

    EXPECT_EQ (capture.lines(), juce::StringArray { "Invalid track key in PitchModel::AddGroup: track='a|b', display='A B'" });
    EXPECT_EQ (model.getState().getNumChildren(), 1);
    EXPECT_TRUE (recorder.transcript.empty()) << "track a must not be announced again";
    EXPECT_EQ (model.getTrackColours().count ("a|b"), 0u);
}

TEST_F (PitchModelTracks, FindsATrackByThePartBeforeTheFirstBarIgnoringCase)
{
    addTrack ("derod");
    addTrack ("bass");

    struct Case
    {
        const char* name;
        int index;
    };
    // DEROD|clip 1:midi is cut to DEROD and matches index 0 whatever its case. |derod is cut to an
    // empty name, which no track here has, and der fails because a mere part of a name is no
    // match.
    const Case cases[] = {
        { "derod", 0 },
        { "DEROD|clip 1:midi", 0 },
        { "Bass", 1 },
        { "bass|x|y", 1 },
        { "", -1 },
        { "keys", -1 },
        { "|derod", -1 },
        { "der", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (model.GetIndexOfGroup (c.name), c.index) << c.name;
}

TEST_F (PitchModelTracks, ANameStartingWithABarFindsATrackWithAnEmptyName)
{
    const juce::StringArray noNames;
    juce::ValueTree saved (IDs::PitchViewer);
    // The track is loaded through SetState with nothing but an empty name. |x is cut to that empty
    // name and finds it, whereas an empty argument gives -1 even now.
    saved.appendChild (juce::ValueTree (IDs::PitchGroup, { { IDs::GroupName, "" } }), nullptr);
    model.SetState (saved, true, &noNames);

    EXPECT_EQ (model.GetIndexOfGroup ("|x"), 0);
    EXPECT_EQ (model.GetIndexOfGroup (""), -1);
}

TEST_F (PitchModelTracks, ColoursAreKeptPerExactName)
{
    const auto drums = addTrack ("drums");
    EXPECT_EQ (model.GetColorForGroup (drums), kDrumsColour);
    // A negative index gives red, while an index past the end gives the same fallback as a track
    // without a colour entry.
    EXPECT_EQ (model.GetColorForGroup (-1), juce::Colours::red);
    EXPECT_EQ (model.GetColorForGroup (5), juce::Colour (0xff99a3b6));

    // A rename that only changes the case loses the colour.
    model.setGroupPropertyString (drums, IDs::GroupName, "Drums");
    EXPECT_EQ (model.GetColorForGroup (drums), juce::Colour (0xff99a3b6));
}

TEST_F (PitchModelTracks, VolumesAndPansAreClampedAndAnnouncedOnlyWhenTheyChange)
{
    const auto i = addTrack ("drums");
    recorder.transcript.clear();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Volumes are held to 0 to 2 and pans to -1 to 1 before they are compared with the stored
    // value. So 2.5 becomes 2 and is announced, while 3.0 becomes 2 as well and is not. A NaN is
    // ignored: the volume stays 2 and the pan stays -1.
    model.SetMidiVolume (i, 2.5f);
    model.SetMidiVolume (i, 3.0f); // still 2 after clamping: nothing
    model.SetMidiVolume (i, nan);
    model.SetMidiPan (i, -7.0f);
    model.SetMidiPan (i, nan);
    model.SetAudioPlayVolume (i, -1.0f);
    model.SetAudioPlayVolume (i, 0.0f);
    model.SetAudioPlayPan (i, 0.25f);
    model.SetAudioPlayPan (i, 9.0f);
    model.SetMidiVolume (7, 1.5f); // no such track

    EXPECT_EQ (recorder.transcript, (Lines { "onMidiVolumeChanged(drums, 2)", "onMidiPanChanged(drums, -1)",
                                             "onAudioVolumeChanged(drums, 0)", "onAudioPanChanged(drums, 0.25)",
                                             "onAudioPanChanged(drums, 1)" }));
    EXPECT_FLOAT_EQ (model.GetMidiPlayVolume (i), 2.0f);
    EXPECT_FLOAT_EQ (model.GetMidiPlayPan (i), -1.0f);
    EXPECT_FLOAT_EQ (model.GetAudioPlayVolume (i), 0.0f);
    EXPECT_FLOAT_EQ (model.GetAudioPlayPan (i), 1.0f);
    EXPECT_TRUE (model.getState().getChild (i)[IDs::MidiVol].isDouble());
}

TEST_F (PitchModelTracks, SwitchesAreWrittenBeforeTheyAreAnnounced)
{
    const auto i = addTrack ("drums");
    recorder.transcript.clear();
    bool seenInModel = false;
    // The hook runs during the notification and reads the model back, so the flag becomes true
    // only if the new value was written before the listeners were called.
    recorder.afterRecording = [&] (const std::string&) { seenInModel = ! model.IsPlayAudioEnabled (i); };

    model.SetPlayAudio (i, false);
    EXPECT_TRUE (seenInModel);
    model.SetPlayAudio (i, false);
    // The hook refers to locals of this test, while the recorder is a fixture member that outlives
    // them.
    recorder.afterRecording = nullptr;

    model.SetNotesEdited (i, true);
    model.SetNotesEdited (i, true);
    // Pitch bends are announced as an algorithm parameter, with 1 for on and 0 for off, and not
    // through a callback for a switch.
    model.SetShowPitchBends (i, true);
    model.SetShowPitchBends (i, true);
    model.SetShowPitchBends (i, false);

    EXPECT_EQ (recorder.transcript, (Lines { "onAudioPlayStateChanged(drums, false)", "onNotesEdited(drums, true)",
                                             "onPitchAlgoParamChanged(drums, 2, 7, 1, )",
                                             "onPitchAlgoParamChanged(drums, 2, 7, 0, )" }));

    // NotesEdited is stored as a number.
    const auto edited = model.getState().getChild (i)[IDs::NotesEdited];
    EXPECT_TRUE (edited.isDouble());
    EXPECT_DOUBLE_EQ (static_cast<double> (edited), 1.0);
    EXPECT_TRUE (model.GetNotesEdited (i));
}

TEST_F (PitchModelTracks, InvalidIndexesReadAsDefaultsAndWriteNothing)
{
    addTrack ("drums");
    recorder.transcript.clear();

    // The one track has index 0, so -1 and 1 are the nearest invalid indexes on either side. Plain
    // properties read as false, 0 or an empty string, not as the values of a new track, whose
    // audio volume is 1.
    for (const int index : { -1, 1 })
    {
        EXPECT_FALSE (model.IsShowingMidi (index));
        EXPECT_FALSE (model.IsPlayAudioEnabled (index));
        EXPECT_EQ (model.GetAudioPlayVolume (index), 0.0f);
        EXPECT_EQ (model.getGroupPropertyString (index, IDs::GroupName), "");
        EXPECT_EQ (model.GetNoteStart (index), 0.0f);
        EXPECT_FALSE (model.IsDrumAnalysis (index));
        EXPECT_EQ (model.GetDrumClassThresholds (index), DrumTranscription::kDefaultClassThresholds);

        model.setGroupPropertyBool (index, IDs::PlayMidi, true);
        model.SetPlayAudio (index, false);
        model.SetNotesEdited (index, true);
        model.SetShowPitchBends (index, true);
    }

    EXPECT_EQ (model.getState().getNumChildren(), 1);
    EXPECT_TRUE (recorder.transcript.empty());
}

TEST_F (PitchModelTracks, GenericAccessConvertsValuesReadBackFromXml)
{
    const auto i = addTrack ("drums");
    model.setGroupPropertyFloat (i, IDs::MidiVol, 1.5f);
    model.setGroupPropertyBool (i, IDs::PlayMidi, true);

    const auto copy = juce::ValueTree::fromXml (model.getState().toXmlString());
    model.getState().removeAllChildren (nullptr);
    // A child of a ValueTree can have only one parent, so a parentless copy is appended. It takes
    // index 0 again, which keeps i valid.
    model.getState().appendChild (copy.getChild (0).createCopy(), nullptr);

    // Confirms the premise: a value read from XML is a string, so the getters below have to
    // convert texts such as 1.5 and 1 into float and bool.
    EXPECT_TRUE (model.getState().getChild (0)[IDs::MidiVol].isString());
    EXPECT_FLOAT_EQ (model.GetMidiPlayVolume (i), 1.5f);
    EXPECT_TRUE (model.IsPlayMidiEnabled (i));
    EXPECT_TRUE (model.IsShowingMidi (i));
    EXPECT_FLOAT_EQ (model.GetNoteStart (i), 0.5f);
    EXPECT_TRUE (model.IsDrumAnalysis (i));
}

TEST_F (PitchModelTracks, DrumThresholdsAreLookedUpByExactName)
{
    const auto i = addTrack ("drums");
    std::array<float, 9> refined {};
    refined.fill (0.5f);
    // Thresholds stored under Drums are not used for the track drums, although GetIndexOfGroup
    // treats both as the same name.
    model.setDrumClassThresholds ("Drums", refined);
    EXPECT_EQ (model.GetDrumClassThresholds (i), DrumTranscription::kDefaultClassThresholds);

    model.setDrumClassThresholds ("drums", refined);
    EXPECT_EQ (model.GetDrumClassThresholds (i), refined);
}

TEST (PitchModelQueries, DefaultSensitivityDependsOnTheNameIgnoringCase)
{
    EXPECT_FLOAT_EQ (PitchModel::GetDefaultSensitivity (juce::String ("DEROD")), 0.5f);
    EXPECT_FLOAT_EQ (PitchModel::GetDefaultSensitivity (std::string ("Guitar Dist")), 0.3f);
    EXPECT_FLOAT_EQ (PitchModel::GetDefaultSensitivity (juce::String()), 0.6f);
    EXPECT_FLOAT_EQ (PitchModel::GetDefaultSensitivity (std::string ("general")), 0.6f);
}

TEST (PitchModelListeners, AreCalledInRegistrationOrderAndMaySafelyLeaveDuringACall)
{
    PitchModel model;
    model.AddGroup ("early", "early", false, false, true, kDrumsColour); // nobody listens yet

    RecordingPitchModelListener first, second, third;
    std::vector<std::string> order;
    // first removes itself while it is being called, and second removes third before its turn. The
    // first notification must therefore reach first and second and skip third, without losing its
    // place in the list.
    first.afterRecording = [&] (const std::string&) { order.push_back ("first"); model.removeListener (&first); };
    second.afterRecording = [&] (const std::string&) { order.push_back ("second"); model.removeListener (&third); };
    third.afterRecording = [&] (const std::string&) { order.push_back ("third"); };
    model.addListener (&first);
    model.addListener (&second);
    model.addListener (&third);
    model.addListener (&first); // a second add keeps one entry

    model.AddGroup ("drums", "Drums", false, false, true, kDrumsColour);
    EXPECT_EQ (order, (std::vector<std::string> { "first", "second" }));

    // Index 1 is drums, as early took 0. Only second is still registered.
    model.SetPlayAudio (1, false);
    EXPECT_EQ (order, (std::vector<std::string> { "first", "second", "second" }));
    EXPECT_TRUE (first.linesOf ("onAudioPlayStateChanged").empty());
}

TEST (PitchModelClipboard, HoldsCopiesOfTheCopiedNotesInTheGivenOrder)
{
    PitchModel model;
    auto a = lyrax::test::makeNote (1.0f, 1.5f, 36);
    a->pitchOffsets = { 1, -2 };
    auto b = lyrax::test::makeNote (0.5f, 0.6f, 38);

    // The second note starts earlier, at 0.5, yet comes out second: the order is that of the
    // argument, not of time.
    model.CopyToClipboard ({ a.get(), b.get() });
    a->note = 99; // the clipboard holds copies

    const auto& clipboard = model.GetNoteEventClipboard();
    ASSERT_EQ (clipboard.size(), 2u);
    EXPECT_EQ (clipboard[0].note, 36);
    EXPECT_EQ (clipboard[0].pitchOffsets, (std::vector<int8_t> { 1, -2 }));
    EXPECT_EQ (clipboard[1].note, 38);

    model.CopyToClipboard ({ b.get() });
    EXPECT_EQ (model.GetNoteEventClipboard().size(), 1u);
    model.ClearClipboard();
    EXPECT_TRUE (model.GetNoteEventClipboard().empty());
}
