#pragma once

#include "noteeditor/IMouseTool.h"

/** The delete tool: a left press on a note deletes it; a right press opens the context
    menu. */
class DeleteNoteMouseTool : public IMouseTool
{
public:
    int GetType() const override { return 2; }
    bool mouseMove (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseDown (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseDrag (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool mouseUp (NoteLayer& layer, const juce::MouseEvent& event) override;
    bool keyPressed (NoteLayer& layer, const juce::KeyPress& key) override;
};
