/*
 * Deletes the note under a left press, after showing the delete cursor on moves, and passes right
 * presses and keys to the layer's default handling. Left presses that miss, drags and releases
 * change nothing but still count as used.
 */
#include "noteeditor/DeleteNoteMouseTool.h"

#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteLayer.h"

bool DeleteNoteMouseTool::mouseMove (NoteLayer& layer, const juce::MouseEvent&)
{
    layer.m_editor.setMouseCursor (layer.getDeleteCursor());
    return true;
}

bool DeleteNoteMouseTool::mouseDown (NoteLayer& layer, const juce::MouseEvent& event)
{
    // Only the right button opens the menu: Ctrl with the left button is a Command gesture here.
    if (event.mods.isRightButtonDown())
        return layer.defaultMouseDown (event);

    if (event.mods.isLeftButtonDown() && layer.m_isEditing)
    {
        if (auto* note = layer.hitDetectPoint (event.position))
        {
            // A new transaction makes this deletion its own undo step. The hit note is selected
            // first because the deletion works on the selection.
            layer.m_undoManager.beginNewTransaction();
            layer.EnsureSingleNoteSelection (note);
            layer.deleteSelectionUndoable();
        }
    }
    return true;
}

bool DeleteNoteMouseTool::mouseDrag (NoteLayer&, const juce::MouseEvent&)
{
    return true;
}

bool DeleteNoteMouseTool::mouseUp (NoteLayer&, const juce::MouseEvent&)
{
    return true;
}

bool DeleteNoteMouseTool::keyPressed (NoteLayer& layer, const juce::KeyPress& key)
{
    return layer.defaultKeyPressed (key);
}
