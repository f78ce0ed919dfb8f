#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the editor view base asks of the note editor it shows: the commands the note
    editor takes over, its undo and redo, and the vertical range it keeps aside while it
    shows the compact drum rows.

    The note editor implements it; the editor view reaches it through GetNotesEditor().
    Message thread only.
*/
class NoteEditorInterface
{
public:
    virtual ~NoteEditorInterface() = default;

    /** Whether the note editor answers `commandId` itself (its own commands always, the
        standard editing ids only while it has an editing layer). */
    virtual bool HandlesCommand (int commandId) = 0;

    /** The note editor's command info and execution, for the ids it handles. */
    virtual void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) = 0;
    virtual bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) = 0;

    /** Undoes (true) or redoes (false) the last note edit of the edited track. */
    virtual void PerformUndoRedo (bool undo) = 0;

    /** Whether the compact drum rows are showing. */
    virtual bool IsCompactDrumRows() const = 0;

    /** The full-keyboard vertical range (note-editor units) that the note editor keeps
        aside while the compact drum rows show. */
    virtual juce::Range<double> GetSavedPitchRange() const = 0;
};
