// What the note editor offers the header and the keyboard and drum-lane column beside
// it: the track's export and selecting the notes of one row.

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
