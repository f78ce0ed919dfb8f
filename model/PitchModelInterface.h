#pragma once

#include "model/core/NoteEvent.h"

#include <vector>

/** The note clipboard of a document, as the note editor's copy and paste see it.
    Message thread only. */
class PitchModelInterface
{
public:
    virtual ~PitchModelInterface() = default;

    /** Copies of the notes copied last. */
    virtual const std::vector<NoteEvent>& GetNoteEventClipboard() const = 0;

    /** Empties the clipboard. */
    virtual void ClearClipboard() = 0;

    /** Replaces the clipboard with copies of the given notes, in the given order. */
    virtual void CopyToClipboard (const std::vector<NoteEvent*>& notes) = 0;
};
