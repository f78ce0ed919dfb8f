/*
 * Tells the JUCE command system which commands the note editor has, how each one shows, and what
 * happens when one is invoked. The two id tables decide the first: the editor's own ids are always
 * listed, the standard editing ids only while m_editingLayer is set. Tool and view commands, undo
 * and redo are run here, and whatever is left goes to the editing layer. The tool in use is
 * m_mouseTool together with m_velocityToolMode, from which the ticks are worked out. Undo and redo
 * run over all note layers and afterwards clear the stale gesture state of those whose notes
 * changed.
 */
#include "noteeditor/NoteEditor.h"

#include "editor/EditorCommandIds.h"
#include "noteeditor/NoteEditorHeaderInterface.h"
#include "noteeditor/NoteLayer.h"
#include "noteeditor/NotesEditedAction.h"

namespace
{
namespace Cmd = EditorCommandIds;
namespace Std = juce::StandardApplicationCommandIDs;

/** The note editor's own commands, in the order they are listed. */
constexpr juce::CommandID ownCommands[] = {
    Cmd::addNote,        Cmd::quantizeNotes, Cmd::quantizeStarts, Cmd::quantizeDurations, Cmd::joinNotes,
    Cmd::chordifyNotes,  Cmd::splitNote,     Cmd::makeMonophonic, Cmd::removeOverlap,     Cmd::legato,
    Cmd::fixedLength,    Cmd::velocityTool,  Cmd::smartTool,      Cmd::splitTool,         Cmd::deleteTool,
    Cmd::autoFitMidiNotes, Cmd::compactDrums,
};

/** The standard editing ids, listed while a note layer is edited. */
constexpr juce::CommandID editingCommands[] = { Std::undo, Std::redo, Std::cut, Std::copy, Std::paste, Std::del, Std::selectAll };

// The texts are untranslated: getCommandInfo passes them through juce::translate at each query, so
// a change of language needs no change to the table.
struct NoteCommandText
{
    juce::CommandID id;
    const char* name;
    const char* description;
};

/** The note commands that the editing layer runs, with the names they have without one. */
constexpr NoteCommandText noteCommands[] = {
    { Cmd::addNote, "Add Note", "Add a note at the clicked location" },
    { Cmd::quantizeNotes, "Quantize Notes", "Quantize selected note starts and durations" },
    { Cmd::quantizeStarts, "Quantize Starts", "Quantize the start time of the selected notes" },
    { Cmd::quantizeDurations, "Quantize Durations", "Quantize the duration of the selected notes" },
    { Cmd::joinNotes, "Join Notes", "Join multiple MIDI notes into one note" },
    { Cmd::chordifyNotes, "Chordify Notes", "Extend the selected notes to a common start and end time" },
    { Cmd::splitNote, "Split Note", "Split the selected note at the mouse cursor" },
    { Cmd::makeMonophonic, "Make Monophonic", "Remove all overlap between the selected notes" },
    { Cmd::removeOverlap, "Remove Overlap (same row)", "Remove overlap between selected notes on each pitch row" },
    { Cmd::legato, "Legato", "Make the selected notes legato" },
    { Cmd::fixedLength, "Fixed Length", "Set the selected notes to a fixed length" },
};

// Gives a pointer into the static table, so it stays valid, or nullptr for an id without an entry,
// such as the tool and view commands, which getCommandInfo then handles in its switch.
const NoteCommandText* findNoteCommand (juce::CommandID id)
{
    for (const auto& command : noteCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

template <size_t n>
bool listsCommand (const juce::CommandID (&ids)[n], juce::CommandID id)
{
    return std::find (std::begin (ids), std::end (ids), id) != std::end (ids);
}
} // namespace


bool NoteEditor::HandlesCommand (int commandId)
{
    // Has to agree with getAllCommands, which uses the same tables and the same layer condition.
    // getCommandInfo also relies on it before it touches the layer.
    return listsCommand (ownCommands, commandId) || (m_editingLayer != nullptr && listsCommand (editingCommands, commandId));
}

void NoteEditor::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (ownCommands, static_cast<int> (std::size (ownCommands)));
    if (m_editingLayer != nullptr)
        commands.addArray (editingCommands, static_cast<int> (std::size (editingCommands)));
}

void NoteEditor::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    // Besides unknown ids this turns away the editing ids while no layer is edited, which is why
    // the next branch can use m_editingLayer without a null check.
    if (! HandlesCommand (commandId))
        return;

    if (listsCommand (editingCommands, commandId))
    {
        m_editingLayer->GetCommandInfo (commandId, info);
        return;
    }

    const auto editable = m_editingLayer != nullptr;
    if (const auto* command = findNoteCommand (commandId))
    {
        info.setInfo (juce::translate (command->name), juce::translate (command->description), "Editing", 0);
        // The layer is asked after setInfo, so what it fills in has the last word. Without a layer
        // the command keeps its name and is greyed out.
        if (editable)
            m_editingLayer->GetCommandInfo (commandId, info);
        else
            info.setActive (false);

        // The default keys are added with or without a layer, so the shortcuts are known even when
        // the commands are registered before a layer is edited.
        if (commandId == Cmd::quantizeNotes)
            info.addDefaultKeypress ('q', juce::ModifierKeys::altModifier);
        else if (commandId == Cmd::joinNotes)
            info.addDefaultKeypress ('j', juce::ModifierKeys::noModifiers);
        return;
    }

    const auto set = [&info] (const char* shortName, const char* description, const char* category)
    { info.setInfo (juce::translate (shortName), juce::translate (description), category, 0); };

    switch (commandId)
    {
        case Cmd::velocityTool:
            set ("Velocity Tool", "Select notes and drag to edit their velocities", "Editing");
            info.setActive (editable);
            info.setTicked (m_velocityToolMode);
            break;
        case Cmd::smartTool:
            set ("Smart Tool", "Use the default note editing tool", "Editing");
            info.setActive (editable);
            // Velocity mode also runs with m_mouseTool at 0, so the tool number alone would tick
            // both the smart and the velocity tool.
            info.setTicked (m_mouseTool == 0 && ! m_velocityToolMode);
            break;
        case Cmd::splitTool:
            set ("Split Tool", "Use the split note tool", "Editing");
            info.setActive (editable);
            info.setTicked (m_mouseTool == 1);
            break;
        case Cmd::deleteTool:
            set ("Delete Tool", "Use the delete note tool", "Editing");
            info.setActive (editable);
            info.setTicked (m_mouseTool == 2);
            break;
        case Cmd::autoFitMidiNotes:
            set ("Auto-Fit MIDI Notes", "Fit the active track's MIDI notes vertically in the pitch view", "View");
            info.setActive (editable);
            break;
        case Cmd::compactDrums:
            set ("Compact drums", "Show only the nine drum rows the model generates", "View");
            // Depends on the drum context and not on `editable`, matching the check that perform
            // makes before it toggles the rows.
            info.setActive (IsDrumEditingContext());
            info.setTicked (IsCompactDrumRows());
            break;
        default:
            break;
    }
}

// Tool 0 is smart, 1 split and 2 delete. Choosing any of them leaves velocity mode, and the number
// is stored even without a layer to give it to.
void NoteEditor::chooseTool (int tool)
{
    if (m_velocityToolMode)
    {
        m_velocityToolMode = false;
        if (m_editingLayer != nullptr)
            repaint();
    }
    m_mouseTool = tool;
    if (m_editingLayer != nullptr)
        giveEditorToolTo (*m_editingLayer);
}

bool NoteEditor::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    switch (info.commandID)
    {
        case Cmd::velocityTool:
            // Goes back to tool 0 before the mode is switched on: chooseTool clears
            // m_velocityToolMode, so the other order would switch the mode straight off again.
            // Invoking the command while the mode is on changes nothing.
            if (m_mouseTool != 0)
                chooseTool (0);
            if (! m_velocityToolMode)
            {
                m_velocityToolMode = true;
                if (m_editingLayer != nullptr)
                    repaint();
            }
            m_commandManager.commandStatusChanged();
            return true;
        case Cmd::smartTool:
        case Cmd::splitTool:
        case Cmd::deleteTool:
            chooseTool (info.commandID == Cmd::smartTool ? 0 : info.commandID == Cmd::splitTool ? 1 : 2);
            m_commandManager.commandStatusChanged();
            return true;
        case Cmd::autoFitMidiNotes:
            autoFitMidiNotes();
            return true;
        case Cmd::compactDrums:
            // Returning false reports the command as not performed.
            if (! IsDrumEditingContext())
                return false;
            SetCompactDrumRows (! IsCompactDrumRows());
            return true;
        case Std::undo:
        case Std::redo:
            PerformUndoRedo (info.commandID == Std::undo);
            return true;
        default:
            // Without an editing layer a remaining command counts as handled though nothing is
            // done; otherwise the layer's own answer is passed on.
            return m_editingLayer == nullptr || m_editingLayer->Perform (info);
    }
}

void NoteEditor::PerformUndoRedo (bool undo)
{
    // A drag still held puts its notes back first: the history runs from recorded states.
    // With nothing to undo or redo the gesture goes on.
    if (undo ? m_undoManager.canUndo() : m_undoManager.canRedo())
        for (auto& layer : m_layers)
            if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
                noteLayer->abandonGesture();

    // Closes the open transaction even when the call below finds nothing to do, so the next edit
    // starts a step of its own.
    m_undoManager.beginNewTransaction();
    // The flag goes up on all note layers, not just the edited one, and comes down again whatever
    // the call returns.
    for (auto& layer : m_layers)
        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            noteLayer->m_inUndoRedo = true;

    const auto done = undo ? m_undoManager.undo() : m_undoManager.redo();

    for (auto& layer : m_layers)
        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            noteLayer->m_inUndoRedo = false;

    if (done)
        RefreshNoteLayersAfterUndoRedo();
}
void NoteEditor::RefreshNoteLayersAfterUndoRedo()
{
    auto anyChanged = false;
    for (auto& layer : m_layers)
    {
        auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get());
        if (noteLayer == nullptr || noteLayer->m_notes == nullptr)
            continue;
        // The stamp is read before the layer is worked on, so a change landing after this line
        // still differs from the stored stamp at the next refresh.
        const auto stamp = noteLayer->m_notes->lastChangeMs.load();
        noteLayer->dropVanishedNotes(); // another window may have changed the list
        if (stamp == noteLayer->m_seenChangeStamp)
            continue;
        noteLayer->m_seenChangeStamp = stamp;
        // The clicked note may be gone after the step, and a band or drag begun on the old notes
        // no longer fits the list, so all of it is reset before hidden notes are deselected.
        noteLayer->m_clickedNote = nullptr;
        noteLayer->m_selectionBand = {};
        noteLayer->m_dragStarted = false;
        noteLayer->m_bandActive = false;
        noteLayer->DeselectHiddenNotes();
        m_commandManager.commandStatusChanged();
        anyChanged = true;
    }
    if (anyChanged)
        repaint();
}

void NoteEditor::SetDocAsDirty()
{
    if (m_editingLayer == nullptr)
        return;
    const auto name = m_editingLayer->GetName();
    const auto index = m_pitchModel.GetIndexOfGroup (name);
    // A group already marked gets no second action, so a run of edits puts the mark into the
    // history once. A negative index means that the model does not know the layer's name.
    if (index < 0 || m_pitchModel.GetNotesEdited (index))
        return;
    // No new transaction: the mark joins the edit's, so undoing the edit clears it.
    m_undoManager.perform (new NotesEditedAction (m_pitchModel, name));
}
