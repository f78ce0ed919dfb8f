#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the note editor asks of the header column beside it: to repaint its keyboard
    and drum-lane column after the rows moved, were laid out again or the hovered lane
    changed; to follow the editor's mouse y with the column's marker; and to take the
    editor's part of the header's context menu. The note editor's header implements it.
    Message thread only. */
class NoteEditorHeaderInterface
{
public:
    virtual ~NoteEditorHeaderInterface() = default;

    virtual void RepaintPiano() = 0;

    /** The mouse moved to `y` (pixels of the note editor, which lines up with the column). */
    virtual void SetEditorMouseY (int y) = 0;

    /** Installs what fills the header's context menu and what receives the chosen item. */
    virtual void SetContextMenuCallbacks (std::function<void (juce::PopupMenu&)> filler,
                                          std::function<void (int)> handler) = 0;
};
