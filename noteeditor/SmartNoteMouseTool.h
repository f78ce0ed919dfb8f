#pragma once

#include "noteeditor/IMouseTool.h"

/** The tool that leaves everything to the layer: select, move, resize, add, draw a
    selection band, open the context menu. */
class SmartNoteMouseTool : public IMouseTool
{
public:
    int GetType() const override { return 0; }
    bool mouseMove (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseDown (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseDrag (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseUp (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool keyPressed (NoteLayer& layer, const juce::KeyPress& key) override;
};
