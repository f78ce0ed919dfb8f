#pragma once

/** What the note editor asks of the header column beside it: to repaint its keyboard
    and drum-lane column after the rows moved, were laid out again or the hovered lane
    changed. The note editor's header implements it. Message thread only. */
class NoteEditorHeaderInterface
{
public:
    virtual ~NoteEditorHeaderInterface() = default;

    virtual void RepaintPiano() = 0;
};
