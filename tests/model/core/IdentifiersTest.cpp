/*
 * Guards the texts behind the identifiers used as tree types and property names. A tree written to
 * XML carries these texts, so changing one would keep state saved under the old text from being
 * found. One test pins each spelling, the other sends a small tree through XML and reads it back.
 */
#include "model/core/Identifiers.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

TEST (Identifiers, EachKeyIsSpelledAsItsName)
{
    // Covers two namespaces that differ only in case, IDs and Ids. Ids::root is the exception to
    // the rule in the test name: its text is "pluginState".
    const std::pair<juce::Identifier, const char*> keys[] = {
        { IDs::PitchViewer, "PitchViewer" },
        { IDs::MidiEditMode, "MidiEditMode" },
        { IDs::PitchGroup, "PitchGroup" },
        { IDs::GroupName, "GroupName" },
        { IDs::StemDisplayName, "StemDisplayName" },
        { IDs::ShowSpectrogram, "ShowSpectrogram" },
        { IDs::ShowNotes, "ShowNotes" },
        { IDs::ShowMidi, "ShowMidi" },
        { IDs::ShowOnsets, "ShowOnsets" },
        { IDs::PitchAlgoName, "PitchAlgoName" },
        { IDs::Profile, "Profile" },
        { IDs::NoteStart, "NoteStart" },
        { IDs::ShowPitchbends, "ShowPitchbends" },
        { IDs::PlayAudio, "PlayAudio" },
        { IDs::AudioPlayVol, "AudioPlayVol" },
        { IDs::AudioPlayPan, "AudioPlayPan" },
        { IDs::PlayMidi, "PlayMidi" },
        { IDs::MidiVol, "MidiVol" },
        { IDs::MidiPan, "MidiPan" },
        { IDs::NotesEdited, "NotesEdited" },
        { IDs::MultiMidiTrackPlayer, "MultiMidiTrackPlayer" },
        { Ids::root, "pluginState" },
        { Ids::ui, "ui" },
    };
    for (const auto& [key, text] : keys)
        EXPECT_EQ (key.toString(), juce::String (text));
}

TEST (Identifiers, ATreeReadBackFromXmlFindsEveryProperty)
{
    juce::ValueTree tree (IDs::PitchViewer);
    juce::ValueTree track (IDs::PitchGroup);
    track.setProperty (IDs::GroupName, "Drums", nullptr);
    track.setProperty (IDs::ShowPitchbends, true, nullptr);
    track.setProperty (IDs::NoteStart, 0.5, nullptr);
    tree.appendChild (track, nullptr);

    const auto restored = juce::ValueTree::fromXml (tree.toXmlString());
    const auto restoredTrack = restored.getChildWithName (IDs::PitchGroup);
    ASSERT_TRUE (restoredTrack.isValid());
    EXPECT_EQ (restoredTrack[IDs::GroupName].toString(), "Drums");
    // Properties read from XML come back as text, so the casts also check that the bool and the
    // double survive the conversion.
    EXPECT_TRUE (static_cast<bool> (restoredTrack[IDs::ShowPitchbends]));
    EXPECT_DOUBLE_EQ (static_cast<double> (restoredTrack[IDs::NoteStart]), 0.5);
}
