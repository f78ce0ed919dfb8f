#include "noteeditor/NoteEditor.h"

#include "noteeditor/NoteLayer.h"
#include "noteeditor/NotesEditedAction.h"

void NoteEditor::getAllCommands (juce::Array<juce::CommandID>&) {}

void NoteEditor::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) {}

bool NoteEditor::perform (const juce::ApplicationCommandTarget::InvocationInfo&)
{
    return false;
}

bool NoteEditor::HandlesCommand (int)
{
    return false;
}

void NoteEditor::PerformUndoRedo (bool undo)
{
    m_undoManager.beginNewTransaction();
    for (auto& layer : m_layers)
        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            noteLayer->m_inUndoRedo = true;

    const auto done = undo ? m_undoManager.undo() : m_undoManager.redo();

    for (auto& layer : m_layers)
        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            noteLayer->m_inUndoRedo = false;

    if (done)
        RefreshNoteLayersAfterUndoRedo();
}

void NoteEditor::RefreshNoteLayersAfterUndoRedo()
{
    auto anyChanged = false;
    for (auto& layer : m_layers)
    {
        auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get());
        if (noteLayer == nullptr || noteLayer->m_notes == nullptr)
            continue;
        const auto stamp = noteLayer->m_notes->lastChangeMs.load();
        if (stamp == noteLayer->m_seenChangeStamp)
            continue;
        noteLayer->m_seenChangeStamp = stamp;
        noteLayer->m_clickedNote = nullptr;
        noteLayer->m_selectionBand = {};
        noteLayer->m_dragStarted = false;
        noteLayer->m_bandActive = false;
        noteLayer->DeselectHiddenNotes();
        m_commandManager.commandStatusChanged();
        anyChanged = true;
    }
    if (anyChanged)
        repaint();
}

void NoteEditor::SetDocAsDirty()
{
    if (m_editingLayer == nullptr)
        return;
    const auto name = m_editingLayer->GetName();
    const auto index = m_pitchModel.GetIndexOfGroup (name);
    if (index < 0 || m_pitchModel.GetNotesEdited (index))
        return;
    // No new transaction: the mark joins the edit's, so undoing the edit clears it.
    m_undoManager.perform (new NotesEditedAction (m_pitchModel, name));
}
