/*
 * Checks how PitchModel::SetState turns a saved tree into the tracks of the model. Missing and
 * outdated properties get defaults, bars are taken out of track names, and colours and drum
 * thresholds come from what the model held before, matched by name. Listeners hear the resets
 * first, then the edit mode, then the tracks in tree order. Whatever a test wants carried over has
 * to be in the model before restore() is called, which also empties the transcript.
 */
#include "model/PitchModel.h"
#include "model/core/Identifiers.h"
#include "tests/model/support/RecordingPitchModelListener.h"

#include <gtest/gtest.h>

using lyrax::test::RecordingPitchModelListener;

namespace
{
using Lines = std::vector<std::string>;

// Sets just the properties given, so that one left out is truly missing from the saved track and
// the restore has to supply it.
juce::ValueTree savedTrack (const juce::NamedValueSet& properties)
{
    juce::ValueTree track (IDs::PitchGroup);
    for (const auto& property : properties)
        track.setProperty (property.name, property.value, nullptr);
    return track;
}

juce::ValueTree savedTree (std::initializer_list<juce::ValueTree> tracks)
{
    juce::ValueTree tree (IDs::PitchViewer);
    for (const auto& track : tracks)
        tree.appendChild (track, nullptr);
    return tree;
}

// One value for all nine classes lets a single number show which track a set of thresholds came
// from.
std::array<float, 9> thresholdsOf (float value)
{
    std::array<float, 9> thresholds {};
    thresholds.fill (value);
    return thresholds;
}

class PitchModelRestore : public ::testing::Test
{
protected:
    PitchModelRestore()
    {
        model.addListener (&recorder);
    }

    // By default this passes an empty list of names, not a null pointer. The test of the invalid
    // tree calls SetState itself to cover null.
    void restore (const juce::ValueTree& tree, const juce::StringArray& resetNames = {})
    {
        recorder.transcript.clear();
        model.SetState (tree, true, &resetNames);
    }

    // A missing property and one with a void value both come back as a void var, so a caller that
    // cares has to ask hasProperty as well.
    juce::var restored (int index, const juce::Identifier& property) const
    {
        return model.getState().getChild (index).getProperty (property);
    }

    PitchModel model;
    RecordingPitchModelListener recorder;
};
} // namespace

TEST_F (PitchModelRestore, BringsOldSavedValuesForward)
{
    // The first track has only a name, the second mixes values that are replaced, dropped and
    // kept, and the values of the third all survive.
    restore (savedTree ({
        savedTrack ({ { IDs::GroupName, "old" } }),
        savedTrack ({ { IDs::GroupName, "all" }, { IDs::Profile, "ALL" }, { IDs::PitchAlgoName, "ac piano" }, { IDs::ShowNotes, true }, { IDs::NoteStart, 0.8 }, { IDs::MidiVol, 3.0 }, { IDs::StemDisplayName, "" }, { IDs::ShowOnsets, true }, { "Extra", 1 } }),
        savedTrack ({ { IDs::GroupName, "kept" }, { IDs::StemDisplayName, "Kept" }, { IDs::Profile, "general" }, { IDs::ShowSpectrogram, true }, { IDs::ShowMidi, false }, { IDs::ShowPitchbends, true }, { IDs::PlayAudio, false }, { IDs::AudioPlayVol, 0.5 }, { IDs::AudioPlayPan, -0.5 }, { IDs::PlayMidi, true }, { IDs::MidiPan, 0.25 }, { IDs::NotesEdited, 1.0 } }),
    }));

    ASSERT_EQ (model.getState().getNumChildren(), 3);

    struct Case
    {
        int track;
        juce::Identifier property;
        juce::var expected;
    };
    // An expected {} means that the property is present with a void value, which keeps "not saved"
    // apart from a saved false. In the second track ALL turns into other, ac piano into derod and
    // ShowNotes from true to false, while a MidiVol of 3.0 passes through unclamped.
    const Case cases[] = {
        // A track with nothing but its name: defaults, and its name as display name.
        { 0, IDs::StemDisplayName, "old" },
        { 0, IDs::Profile, "other" },
        { 0, IDs::NoteStart, 0.5 },
        { 0, IDs::PitchAlgoName, "derod" },
        { 0, IDs::ShowNotes, false },
        { 0, IDs::PlayAudio, true },
        { 0, IDs::AudioPlayVol, 1.0 },
        { 0, IDs::AudioPlayPan, 0.0 },
        { 0, IDs::PlayMidi, false },
        { 0, IDs::MidiVol, 1.0 },
        { 0, IDs::MidiPan, 0.0 },
        { 0, IDs::NotesEdited, false },
        { 0, IDs::ShowSpectrogram, {} },
        { 0, IDs::ShowMidi, {} },
        { 0, IDs::ShowPitchbends, {} },
        // Old profile, another algorithm and values out of range.
        { 1, IDs::Profile, "other" },
        { 1, IDs::PitchAlgoName, "derod" },
        { 1, IDs::ShowNotes, false },
        { 1, IDs::NoteStart, 0.8 },
        { 1, IDs::MidiVol, 3.0 },
        { 1, IDs::StemDisplayName, "all" },
        // Everything saved is kept.
        { 2, IDs::StemDisplayName, "Kept" },
        { 2, IDs::Profile, "general" },
        { 2, IDs::ShowSpectrogram, true },
        { 2, IDs::ShowMidi, false },
        { 2, IDs::ShowPitchbends, true },
        { 2, IDs::PlayAudio, false },
        { 2, IDs::AudioPlayVol, 0.5 },
        { 2, IDs::AudioPlayPan, -0.5 },
        { 2, IDs::PlayMidi, true },
        { 2, IDs::MidiPan, 0.25 },
        { 2, IDs::NotesEdited, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.track) + " " + c.property.toString());
        const auto value = restored (c.track, c.property);
        EXPECT_TRUE (model.getState().getChild (c.track).hasProperty (c.property));
        // juce::var compares across types, so the saved 1.0 of NotesEdited would also equal true.
        // Only the type check shows that the value was not converted.
        EXPECT_TRUE (value.hasSameTypeAs (c.expected)) << value.toString();
        EXPECT_EQ (value, c.expected);
    }

    for (int i = 0; i < 3; ++i)
    {
        // The 15 properties checked for the first track and GroupName make 16, which leaves no
        // room for the Extra saved with the second track.
        EXPECT_EQ (model.getState().getChild (i).getNumProperties(), 16);
        EXPECT_FALSE (model.getState().getChild (i).hasProperty (IDs::ShowOnsets));
    }
}

TEST_F (PitchModelRestore, KeepsTheTypeOfSavedValuesReadBackFromXml)
{
    const auto fromXml = juce::ValueTree::fromXml (
        "<PitchViewer MidiEditMode=\"1\"><PitchGroup GroupName=\"drums\" ShowMidi=\"1\" NoteStart=\"0.7\" MidiVol=\"1.5\"/></PitchViewer>");
    restore (fromXml);

    // XML attributes are read as strings, and the restore leaves them so. The getters convert on
    // reading, which means that code taking values straight from the state must be ready for "0.7"
    // as well as 0.7.
    EXPECT_TRUE (restored (0, IDs::NoteStart).isString());
    EXPECT_FLOAT_EQ (model.GetNoteStart (0), 0.7f);
    EXPECT_FLOAT_EQ (model.GetMidiPlayVolume (0), 1.5f);
    EXPECT_TRUE (model.IsShowingMidi (0));
    // The 1 in the first event is the saved MidiEditMode. FF99A3B6 is the colour given to a track
    // for which the model holds none.
    EXPECT_EQ (recorder.transcript, (Lines { "onOtherParamChanged(7, 1, )",
                                             "onGroupAdded(drums, drums, FF99A3B6, false, false, true, derod, other, true, false, 1.5, 0, 1, 0)" }));
}

TEST_F (PitchModelRestore, ReplacesTheTracksAndAnnouncesResetsModeAndTracksInOrder)
{
    // Colours are not among the saved properties but are kept by track name: drums comes back
    // below with FF112233, while keys, new to the model, gets FF99A3B6.
    model.AddGroup ("drums", "Drums", false, false, true, juce::Colour (0xff112233));
    model.AddGroup ("bass", "Bass", false, false, true, juce::Colour (0xff445566));
    model.getState().setProperty ("Leftover", 3, nullptr);

    // bass is about to disappear and guitar was not a track before, yet both resets are announced,
    // in the order of the list.
    restore (savedTree ({ savedTrack ({ { IDs::GroupName, "keys" } }), savedTrack ({ { IDs::GroupName, "drums" } }) }),
             { "bass", "guitar" });

    EXPECT_EQ (model.getState().getNumChildren(), 2);
    // Leftover is gone from the root, and the one property there is MidiEditMode, set to false
    // because the saved tree has none.
    EXPECT_EQ (model.getState().getNumProperties(), 1);
    EXPECT_EQ (model.getState()[IDs::MidiEditMode], juce::var (false));
    EXPECT_EQ (model.GetIndexOfGroup ("bass"), -1);
    EXPECT_EQ (recorder.transcript,
               (Lines { "onDrumRefinementsReset(bass)", "onDrumRefinementsReset(guitar)", "onOtherParamChanged(7, 0, )",
                        "onGroupAdded(keys, keys, FF99A3B6, false, false, false, derod, other, true, false, 1, 0, 1, 0)",
                        "onGroupAdded(drums, drums, FF112233, false, false, false, derod, other, true, false, 1, 0, 1, 0)" }));
}

TEST_F (PitchModelRestore, CarriesDrumThresholdsOverOnlyForSurvivingUnlistedTracks)
{
    model.AddGroup ("drums", "Drums", false, false, true, juce::Colours::orange);
    model.AddGroup ("bass", "Bass", false, false, true, juce::Colours::orange);
    model.AddGroup ("perc", "Perc", false, false, true, juce::Colours::orange);
    model.setDrumClassThresholds ("drums", thresholdsOf (0.5f));
    model.setDrumClassThresholds ("bass", thresholdsOf (0.6f));
    model.setDrumClassThresholds ("perc", thresholdsOf (0.7f));

    // drums survives under a new case, keys is new, perc is listed, bass is dropped.
    restore (savedTree ({ savedTrack ({ { IDs::GroupName, "DRUMS" } }), savedTrack ({ { IDs::GroupName, "keys" } }),
                          savedTrack ({ { IDs::GroupName, "perc" } }), savedTrack ({ { IDs::GroupName, "drums" } }) }),
             { "PERC" });

    // Names match without regard to case, so DRUMS and drums both take 0.5 from the old drums,
    // each under its own spelling. keys had nothing to take, PERC in the list rules out perc, and
    // bass is not in the tree, which leaves two entries.
    ASSERT_EQ (model.getDrumClassThresholdsByTrack().size(), 2u);
    EXPECT_EQ (model.getDrumClassThresholdsByTrack().at ("DRUMS"), thresholdsOf (0.5f));
    EXPECT_EQ (model.getDrumClassThresholdsByTrack().at ("drums"), thresholdsOf (0.5f));
    EXPECT_EQ (model.GetDrumClassThresholds (0), thresholdsOf (0.5f));
    // A track without an entry of its own reads the default thresholds.
    EXPECT_EQ (model.GetDrumClassThresholds (1), DrumTranscription::kDefaultClassThresholds);
    EXPECT_EQ (model.GetDrumClassThresholds (2), DrumTranscription::kDefaultClassThresholds);
    // Losing bass is not announced as a reset. The event stands for the listed name and keeps the
    // spelling of the list.
    EXPECT_EQ (recorder.linesOf ("onDrumRefinementsReset"), (Lines { "onDrumRefinementsReset(PERC)" }));
}

TEST_F (PitchModelRestore, AnInvalidTreeRestoresAnEmptyModel)
{
    model.AddGroup ("drums", "Drums", false, false, true, juce::Colours::orange);
    model.setDrumClassThresholds ("drums", thresholdsOf (0.5f));

    recorder.transcript.clear();
    // {} makes an invalid ValueTree, and the null pointer means that no names are to be reset.
    model.SetState ({}, true, nullptr);

    // The root has to stay a valid tree of its own type, or later calls would have nothing to add
    // tracks to.
    EXPECT_EQ (model.getState().getType(), IDs::PitchViewer);
    EXPECT_EQ (model.getState().getNumChildren(), 0);
    EXPECT_TRUE (model.getDrumClassThresholdsByTrack().empty());
    EXPECT_EQ (model.getTrackColours().count ("drums"), 1u) << "colours stay keyed by name";
    EXPECT_EQ (recorder.transcript, (Lines { "onOtherParamChanged(7, 0, )" }));
}

TEST_F (PitchModelRestore, RestoringTwiceGivesTheSameTracksAndAnnouncesThemAgain)
{
    const auto tree = savedTree ({ savedTrack ({ { IDs::GroupName, "a" }, { IDs::MidiVol, 0.5 } }),
                                   savedTrack ({ { IDs::GroupName, "a" }, { IDs::MidiVol, 0.7 } }) });
    restore (tree);
    const auto first = model.getState().toXmlString();
    const auto firstTranscript = recorder.transcript;

    // This time the model is not empty. Equal state and events prove that the old tracks are
    // replaced, not added to, and that nothing of them leaks into the new ones.
    restore (tree);
    EXPECT_EQ (model.getState().toXmlString(), first);
    EXPECT_EQ (recorder.transcript, firstTranscript);
    EXPECT_EQ (recorder.linesOf ("onGroupAdded").size(), 2u);

    // Two tracks of one name: lookups find the first.
    EXPECT_EQ (model.GetIndexOfGroup ("A"), 0);
    // The second track of that name can be reached by index only.
    EXPECT_FLOAT_EQ (model.GetMidiPlayVolume (1), 0.7f);
}

TEST_F (PitchModelRestore, TakesTheBarsOutOfSavedTrackNames)
{
    model.AddGroup ("ab", "AB", false, false, true, juce::Colours::orange);
    model.setDrumClassThresholds ("ab", thresholdsOf (0.5f));

    // A bar left in the name would break layer names, since a|b|c splits into track a and clip
    // b|c. It has to go before names are matched, because only ab finds the thresholds and the
    // colour set above.
    restore (savedTree ({ savedTrack ({ { IDs::GroupName, "x" } }), savedTrack ({ { IDs::GroupName, "a|b" } }) }));

    EXPECT_EQ (restored (1, IDs::GroupName), juce::var ("ab"));
    // No display name was saved, so the cleaned track name fills in for it.
    EXPECT_EQ (restored (1, IDs::StemDisplayName), juce::var ("ab"));
    EXPECT_EQ (model.GetIndexOfGroup ("ab"), 1);
    EXPECT_EQ (model.GetDrumClassThresholds (1), thresholdsOf (0.5f));
    EXPECT_EQ (recorder.linesOf ("onGroupAdded")[1],
               "onGroupAdded(ab, ab, FFFFA500, false, false, false, derod, other, true, false, 1, 0, 1, 0)");
}
