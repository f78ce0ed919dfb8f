#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NoteLayer;

/** What a left click does in the note editor's editing layer: the layer hands every
    mouse event and key of the editor to its current tool, which either handles it or
    passes it on to the layer's default handling. Each operation returns whether the
    event was used. The layer owns one tool of each kind. Message thread only. */
class IMouseTool
{
public:
    virtual ~IMouseTool() = default;

    /** 0 the smart tool, 1 the split tool, 2 the delete tool. */
    virtual int GetType() const = 0;
    virtual bool mouseMove (NoteLayer& layer, const juce::MouseEvent& event) = 0;
    virtual bool mouseDown (NoteLayer& layer, const juce::MouseEvent& event) = 0;
    virtual bool mouseDrag (NoteLayer& layer, const juce::MouseEvent& event) = 0;
    virtual bool mouseUp (NoteLayer& layer, const juce::MouseEvent& event) = 0;
    virtual bool keyPressed (NoteLayer& layer, const juce::KeyPress& key) = 0;
};
