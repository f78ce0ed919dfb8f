// What the note editor offers the header and the keyboard and drum-lane column beside
// it: the track's export, the mouse-down that makes this editor the active one, and
// selecting the notes of one row.

#include "noteeditor/NoteEditor.h"

#include "drummidi/MappingStore.h"
#include "model/core/NoteEventList.h"
#include "noteeditor/NoteLayer.h"
#include "noteeditor/TrackMidiExport.h"

juce::Result NoteEditor::SaveMidiInTrack (juce::File file)
{
    return TrackMidiExport ({ m_editingTrack, m_isAra, m_playHeadState, m_pitchModel, m_songModel, m_appSettings,
                              DrumMidi::MappingStore::Default() })
        .write (file);
}

void NoteEditor::NotifyEditorMouseDown()
{
    if (m_listeners.isEmpty())
        return;

    const auto track = m_editingTrack;
    m_listeners.call ([&track] (Listener& l) { l.OnEditorMouseDown (track); });
}

bool NoteEditor::SelectNotesOfRow (int midiNote)
{
    if (m_editingLayer == nullptr || ! m_editingLayer->m_isEditing)
        return false;

    const auto notes = m_editingLayer->GetNoteEvents();
    if (notes == nullptr)
        return false;

    auto selectedAny = false;
    for (const auto& note : notes->events)
        if (note->note == midiNote && m_editingLayer->m_selection.Insert (note.get()))
            selectedAny = true;

    if (selectedAny)
    {
        repaint();
        m_commandManager.commandStatusChanged();
    }
    return selectedAny;
}

void NoteEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The editor's own zoom and scroll join with its navigation; until then the wheel
    // goes on to the parent, as for any component.
    juce::Component::mouseWheelMove (event, wheel);
}
