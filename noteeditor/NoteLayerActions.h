#pragma once

#include "noteeditor/NoteLayer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

/*  The five undoable changes of a clip's note list. The note layer makes them and
    performs them on the editor's undo manager; each keeps the list alive.

    Whoever creates an action puts the new values into it and leaves the old values in
    the note, so that perform and undo are one and the same exchange.

    Notes are found by address before they are touched: another editor window on the
    same document (with an undo manager of its own) may have removed a note that an
    action refers to, and the note may even have been destroyed since. A note that is
    not in the list is skipped; its address is only ever compared, never followed. The
    place a note is expected at (or the index it was removed from) makes the search a
    binary one in the usual case.

    While the layer's undo or redo runs (`m_inUndoRedo`), the actions keep the layer's
    selection in step; during the first perform the gesture or command that made them
    manages the selection itself. Message thread only.
*/

/** Changes one parameter of one note; kind 1, the velocity, is the only one. The list's
    order does not depend on it: nothing is re-sorted. */
class NoteLayer::ChangeNoteEventParam : public juce::UndoableAction
{
public:
    static constexpr int velocityKind = 1;

    ChangeNoteEventParam (std::shared_ptr<NoteEventList> list, NoteEvent* note, int kind, float value);

    bool perform() override { return exchange(); }
    bool undo() override { return exchange(); }
    int getSizeInUnits() override { return 60; }

private:
    bool exchange();

    std::shared_ptr<NoteEventList> list;
    NoteEvent* note;
    int kind;
    float value;
    NotePlace place;
};

/** Moves or resizes one note: gives it the stored start, end and note number and keeps
    what it had for the way back. On a drum layer the stored end is the stored start
    plus the note's current length, so a hit keeps its length. */
class NoteLayer::MoveNoteEventAction : public juce::UndoableAction
{
public:
    MoveNoteEventAction (NoteLayer& layer, std::shared_ptr<NoteEventList> list, NoteEvent* note, float start, float end,
                         int noteNumber);

    bool perform() override { return exchange(); }
    bool undo() override { return exchange(); }
    int getSizeInUnits() override { return 76; }

private:
    bool exchange();

    NoteLayer* layer;
    std::shared_ptr<NoteEventList> list;
    float start;
    float end;
    int noteNumber;
    NoteEvent* note;
    NotePlace place; ///< where the note is while the action is in this state
};

/** Moves or resizes many notes at once: exchanges every state with its note under the
    list's lock and sorts the list once. */
class NoteLayer::MoveNoteEventsAction : public juce::UndoableAction
{
public:
    struct State
    {
        NoteEvent* note;
        float start;
        float end;
        int noteNumber;
    };

    MoveNoteEventsAction (NoteLayer& layer, std::shared_ptr<NoteEventList> list, std::vector<State> states);

    bool perform() override { return swapStates(); }
    bool undo() override { return swapStates(); }
    int getSizeInUnits() override { return 56 + 24 * static_cast<int> (states.size()); }

private:
    bool swapStates();

    NoteLayer* layer;
    std::shared_ptr<NoteEventList> list;
    std::vector<State> states;
};

/** Adds one note, with amplitude 1. Holds the note while it is not in the list. */
class NoteLayer::AddNoteEventAction : public juce::UndoableAction
{
public:
    AddNoteEventAction (NoteLayer& layer, std::shared_ptr<NoteEventList> list, const NoteEvent& note);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 68; }

    /** Where the note landed at the last perform. */
    int getIndex() const noexcept { return index; }

private:
    NoteLayer* layer;
    std::shared_ptr<NoteEventList> list;
    std::unique_ptr<NoteEvent> held;
    int index = -1;
    bool wasSelected = false;
    NoteEvent* inList = nullptr;
};

/** Removes one note. Holds the note while it is not in the list. */
class NoteLayer::RemoveNoteEventAction : public juce::UndoableAction
{
public:
    RemoveNoteEventAction (NoteLayer& layer, std::shared_ptr<NoteEventList> list, NoteEvent* note, int index,
                           bool wasSelected);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 68; }

private:
    NoteLayer* layer;
    std::shared_ptr<NoteEventList> list;
    std::unique_ptr<NoteEvent> held;
    int index;
    bool wasSelected;
    NoteEvent* inList;
};
