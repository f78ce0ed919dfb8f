#pragma once

#include "noteeditor/IMouseTool.h"

/** The split tool: a left press on a note of a pitched layer splits it at the pointer;
    a right press opens the context menu. Drum layers use the smart tool instead. */
class SplitNoteMouseTool : public IMouseTool
{
public:
    int GetType() const override { return 1; }
    bool mouseMove (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseDown (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseDrag (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseUp (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool keyPressed (NoteLayer& layer, const juce::KeyPress& key) override;
};
