/*
 * Passes each mouse and key event straight to the layer's matching default handler and returns
 * that handler's answer unchanged. The tool keeps no state, so a gesture's progress between press,
 * drag and release is not held here.
 */
#include "noteeditor/SmartNoteMouseTool.h"

#include "noteeditor/NoteLayer.h"

bool SmartNoteMouseTool::mouseMove (NoteLayer& layer, const juce::MouseEvent& event)
{
    return layer.defaultMouseMove (event);
}

bool SmartNoteMouseTool::mouseDown (NoteLayer& layer, const juce::MouseEvent& event)
{
    return layer.defaultMouseDown (event);
}

bool SmartNoteMouseTool::mouseDrag (NoteLayer& layer, const juce::MouseEvent& event)
{
    return layer.defaultMouseDrag (event);
}

bool SmartNoteMouseTool::mouseUp (NoteLayer& layer, const juce::MouseEvent& event)
{
    return layer.defaultMouseUp (event);
}

bool SmartNoteMouseTool::keyPressed (NoteLayer& layer, const juce::KeyPress& key)
{
    return layer.defaultKeyPressed (key);
}
