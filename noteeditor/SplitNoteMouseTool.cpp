/*
 * Splits the note under a left press and shows the layer's split cursor while the pointer moves.
 * The whole edit happens in mouseDown(); drag and release return true without reaching the layer's
 * default handlers, while keys still go there.
 */
#include "noteeditor/SplitNoteMouseTool.h"

#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteLayer.h"

bool SplitNoteMouseTool::mouseMove (NoteLayer& layer, const juce::MouseEvent&)
{
    layer.m_editor.setMouseCursor (layer.getSplitCursor());
    return true;
}

bool SplitNoteMouseTool::mouseDown (NoteLayer& layer, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && ! event.mods.isCtrlDown() && ! event.mods.isAltDown())
        return layer.defaultMouseDown (event);

    if (event.mods.isLeftButtonDown() && ! layer.m_isDrumLayer && layer.m_isEditing)
    {
        if (auto* note = layer.hitDetectPoint (event.position))
        {
            // A transaction of its own keeps this split apart from earlier edits on undo.
            layer.m_undoManager.beginNewTransaction();
            // SplitSelectedNote() is given only a position, so the hit note must be the sole
            // selection first.
            layer.EnsureSingleNoteSelection (note);
            layer.SplitSelectedNote (event.position);
        }
    }
    return true;
}

bool SplitNoteMouseTool::mouseDrag (NoteLayer&, const juce::MouseEvent&)
{
    return true;
}

bool SplitNoteMouseTool::mouseUp (NoteLayer&, const juce::MouseEvent&)
{
    return true;
}

bool SplitNoteMouseTool::keyPressed (NoteLayer& layer, const juce::KeyPress& key)
{
    return layer.defaultKeyPressed (key);
}
