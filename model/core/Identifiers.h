#pragma once

#include <juce_core/juce_core.h>

/** The keys of the track tree and the other value trees. Each key's text is its name. */
namespace IDs
{
#define LYRAX_DECLARE_ID(name) inline const juce::Identifier name { #name };

LYRAX_DECLARE_ID (PitchViewer)
LYRAX_DECLARE_ID (MidiEditMode)
LYRAX_DECLARE_ID (PitchGroup)
LYRAX_DECLARE_ID (GroupName)
LYRAX_DECLARE_ID (StemDisplayName)
LYRAX_DECLARE_ID (ShowSpectrogram)
LYRAX_DECLARE_ID (ShowNotes)
LYRAX_DECLARE_ID (ShowMidi)
LYRAX_DECLARE_ID (ShowOnsets)
LYRAX_DECLARE_ID (PitchAlgoName)
LYRAX_DECLARE_ID (Profile)
LYRAX_DECLARE_ID (NoteStart)
LYRAX_DECLARE_ID (ShowPitchbends)
LYRAX_DECLARE_ID (PlayAudio)
LYRAX_DECLARE_ID (AudioPlayVol)
LYRAX_DECLARE_ID (AudioPlayPan)
LYRAX_DECLARE_ID (PlayMidi)
LYRAX_DECLARE_ID (MidiVol)
LYRAX_DECLARE_ID (MidiPan)
LYRAX_DECLARE_ID (NotesEdited)
LYRAX_DECLARE_ID (MultiMidiTrackPlayer)

#undef LYRAX_DECLARE_ID
} // namespace IDs

/** The keys of the editor's UI state tree. */
namespace Ids
{
inline const juce::Identifier root { "pluginState" };
inline const juce::Identifier ui { "ui" };
} // namespace Ids
