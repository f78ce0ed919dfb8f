#pragma once

#include "noteeditor/NoteLayer.h"

/** The note layer that the note editor makes for a clip's ":midi" layer; it is a
    NoteLayer with nothing added. */
class LyraxNoteLayer : public NoteLayer
{
public:
    using NoteLayer::NoteLayer;
    ~LyraxNoteLayer() override;
};
