#pragma once

#include <juce_core/juce_core.h>

/** What a note editor tells the editor view that shows it. Called on the message
    thread; both operations have empty defaults. The note editor names this type
    NoteEditor::Listener. */
class NoteEditorListener
{
public:
    virtual ~NoteEditorListener() = default;

    /** The note editor gained or lost layers: whether it has any, and whether it shows
        any. */
    virtual void OnEditorHasResults (bool hasLayers, bool hasShownLayers) { juce::ignoreUnused (hasLayers, hasShownLayers); }

    /** A left mouse press in the note editor, with the edited track's name. */
    virtual void OnEditorMouseDown (const juce::String& trackName) { juce::ignoreUnused (trackName); }
};
