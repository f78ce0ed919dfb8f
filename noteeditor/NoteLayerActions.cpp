#include "noteeditor/NoteLayerActions.h"

#include "noteeditor/NoteEditor.h"

#include <algorithm>
#include <mutex>

namespace
{
using NotePlace = NoteLayer::NotePlace;

/** Whether a note of the list goes before a place in the list's start order (the
    address, the last key, is left out: the search ends on the first note of the place). */
bool goesBefore (const NoteEvent& note, const NotePlace& place) noexcept
{
    if (note.startSecs != place.start)
        return note.startSecs < place.start;
    if (note.note != place.note)
        return note.note < place.note;
    return note.endSecs > place.end;
}

bool isAt (const NoteEvent& note, const NotePlace& place) noexcept
{
    return note.startSecs == place.start && note.note == place.note && note.endSecs == place.end;
}

/** The index of `note` in the list's start order, or -1 when it is not there. The place
    where the note is expected, or the index it is expected at, is looked at first; then
    every address. `note` itself is never followed: it may be gone. The caller holds the
    list's lock or is the message thread, the list's only writer. */
int indexOf (const NoteEventList& list, const NoteEvent* note, const NotePlace* place, int expectedIndex = -1)
{
    const auto& events = list.events;
    if (expectedIndex >= 0 && static_cast<size_t> (expectedIndex) < events.size()
        && events[static_cast<size_t> (expectedIndex)].get() == note)
        return expectedIndex;

    if (place != nullptr)
    {
        auto it = std::partition_point (events.begin(), events.end(),
                                        [place] (const std::unique_ptr<NoteEvent>& e) { return goesBefore (*e, *place); });
        for (; it != events.end() && isAt (**it, *place); ++it)
            if (it->get() == note)
                return static_cast<int> (it - events.begin());
    }

    const auto found = std::find_if (events.begin(), events.end(),
                                     [note] (const std::unique_ptr<NoteEvent>& e) { return e.get() == note; });
    return found == events.end() ? -1 : static_cast<int> (found - events.begin());
}

int lockedIndexOf (NoteEventList& list, const NoteEvent* note, const NotePlace* place, int expectedIndex = -1)
{
    const std::lock_guard<NoteEventList> guard (list);
    return indexOf (list, note, place, expectedIndex);
}
} // namespace

//==============================================================================
NoteLayer::ChangeNoteEventParam::ChangeNoteEventParam (std::shared_ptr<NoteEventList> l, NoteEvent* n, int k, float v)
    : list (std::move (l)),
      note (n),
      kind (k),
      value (v),
      place (NotePlace::of (*n))
{
}

bool NoteLayer::ChangeNoteEventParam::exchange()
{
    if (kind != velocityKind)
        return true;

    const auto index = lockedIndexOf (*list, note, &place);
    if (index >= 0)
        std::swap (list->events[static_cast<size_t> (index)]->velocity, value);
    return true;
}

//==============================================================================
NoteLayer::MoveNoteEventAction::MoveNoteEventAction (NoteLayer& l, std::shared_ptr<NoteEventList> notes, NoteEvent* n,
                                                     float s, float e, int number)
    : layer (&l),
      list (std::move (notes)),
      start (s),
      end (l.m_isDrumLayer ? s + (n->endSecs - n->startSecs) : e),
      noteNumber (number),
      note (n),
      place (NotePlace::of (*n))
{
}

bool NoteLayer::MoveNoteEventAction::exchange()
{
    const auto index = lockedIndexOf (*list, note, &place);
    if (index < 0)
        return true;

    // Taken out and put back at its new place, in one step.
    const auto* current = list->events[static_cast<size_t> (index)].get();
    const auto previous = NotePlace::of (*current);
    // Where it is in the selection, looked up while the selection is still in order.
    const auto selectedAt = layer->m_inUndoRedo ? layer->m_selection.indexOf (current) : -1;
    const NotePlace next { start, noteNumber, end };
    start = previous.start;
    end = previous.end;
    noteNumber = previous.note;
    list->Reposition (index, next.start, next.end, next.note);
    place = next;
    layer->ResortSelectionIfNeeded (selectedAt);
    return true;
}

//==============================================================================
NoteLayer::MoveNoteEventsAction::MoveNoteEventsAction (NoteLayer& l, std::shared_ptr<NoteEventList> notes,
                                                       std::vector<State> s)
    : layer (&l),
      list (std::move (notes)),
      states (std::move (s))
{
    // The history keeps the states as long as the step: no spare room with them.
    states.shrink_to_fit();
}

bool NoteLayer::MoveNoteEventsAction::swapStates()
{
    {
        const std::lock_guard<NoteEventList> guard (*list);

        // The notes still in the list, by address, so that a note removed elsewhere is
        // skipped without being followed.
        std::vector<const NoteEvent*> present;
        present.reserve (list->events.size());
        for (const auto& e : list->events)
            present.push_back (e.get());
        std::sort (present.begin(), present.end(), std::less<const NoteEvent*>());

        for (auto& state : states)
        {
            if (! std::binary_search (present.begin(), present.end(), state.note, std::less<const NoteEvent*>()))
                continue;
            std::swap (state.note->startSecs, state.start);
            std::swap (state.note->endSecs, state.end);
            std::swap (state.note->note, state.noteNumber);
        }
        list->SortNoLock();
    }
    layer->ResortSelectionIfNeeded();
    return true;
}

//==============================================================================
NoteLayer::AddNoteEventAction::AddNoteEventAction (NoteLayer& l, std::shared_ptr<NoteEventList> notes,
                                                   const NoteEvent& note)
    : layer (&l),
      list (std::move (notes)),
      held (std::make_unique<NoteEvent> (note))
{
}

bool NoteLayer::AddNoteEventAction::perform()
{
    if (held == nullptr)
        return true;

    held->amplitude = 1.0f;
    inList = held.get();
    index = list->Insert (std::move (held));
    layer->RestoreSelectionIfNeeded (inList, wasSelected);
    return true;
}

bool NoteLayer::AddNoteEventAction::undo()
{
    if (inList == nullptr)
        return true;

    const auto found = lockedIndexOf (*list, inList, nullptr, index);
    if (found < 0)
    {
        // Removed elsewhere: nothing of it is left to take back.
        inList = nullptr;
        return true;
    }

    if (layer->m_inUndoRedo)
    {
        wasSelected = layer->m_selection.Remove (inList);
        if (layer->m_clickedNote == inList)
            layer->m_clickedNote = nullptr;
    }
    held = list->RemoveAndReturn (found);
    inList = nullptr;
    return true;
}

//==============================================================================
NoteLayer::RemoveNoteEventAction::RemoveNoteEventAction (NoteLayer& l, std::shared_ptr<NoteEventList> notes,
                                                         NoteEvent* note, int i, bool selected)
    : layer (&l),
      list (std::move (notes)),
      index (i),
      wasSelected (selected),
      inList (note)
{
}

bool NoteLayer::RemoveNoteEventAction::perform()
{
    if (inList == nullptr)
        return true;

    const auto found = lockedIndexOf (*list, inList, nullptr, index);
    if (found < 0)
    {
        inList = nullptr;
        return true;
    }

    if (layer->m_inUndoRedo)
    {
        wasSelected = layer->m_selection.Remove (inList);
        if (layer->m_clickedNote == inList)
            layer->m_clickedNote = nullptr;
    }
    index = found;
    held = list->RemoveAndReturn (found);
    inList = nullptr;
    return true;
}

bool NoteLayer::RemoveNoteEventAction::undo()
{
    if (held == nullptr)
        return true;

    inList = held.get();
    index = list->Insert (std::move (held));
    layer->RestoreSelectionIfNeeded (inList, wasSelected);
    return true;
}

//==============================================================================
// The layer's side

SnappingValue NoteLayer::resolvedSnapping() const
{
    const auto value = m_songModel.GetSnapping();
    return value == snapHalfAlt || value == snapUseSongSetting ? snapSixteenth : value;
}

int NoteLayer::insertNoteEventUndoable (const NoteEvent& note)
{
    if (m_notes == nullptr)
        return -1;

    auto* action = new AddNoteEventAction (*this, m_notes, note);
    if (! m_undoManager.perform (action)) // the undo manager deletes an action it refuses
        return -1;

    // A performed action stays in the current transaction: reading it back is safe.
    const auto index = action->getIndex();
    m_editor.SetDocAsDirty();
    return index;
}

void NoteLayer::deleteNoteEventUndoable (NoteEvent* note, bool wasSelected)
{
    if (m_notes == nullptr || note == nullptr)
        return;

    const auto place = NotePlace::of (*note);
    const auto index = lockedIndexOf (*m_notes, note, &place);
    if (index < 0)
        return;

    const auto selected = wasSelected || m_selection.Contains (note);
    m_undoManager.perform (new RemoveNoteEventAction (*this, m_notes, note, index, selected));
}

void NoteLayer::deleteSelectionUndoable()
{
    dropVanishedNotes();
    if (m_selection.empty())
        return;

    m_undoManager.setCurrentTransactionName (m_selection.size() > 1 ? "Delete Notes" : "Delete Note");
    // Last to first: removing a note then moves only the notes after it, and undo puts
    // them back first to last, each after the one before.
    const auto notes = m_selection.get();
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        deleteNoteEventUndoable (*it, false);
    ClearSelection();

    if (m_notes != nullptr && m_notes->lastChangeMs.load() != m_seenChangeStamp)
    {
        m_seenChangeStamp = m_notes->lastChangeMs.load();
        m_editor.SetDocAsDirty();
    }
}

void NoteLayer::InsertNoteAtTime (juce::Point<float> position, bool snap)
{
    const auto noteNumber = m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (position.y));
    if (noteNumber < 0 || noteNumber > 127)
        return; // off the axis: a note there could never be shown or played

    const auto s = resolvedSnapping();
    auto t = m_editor.xToTime (position.x);
    if (snap && s != snapNone)
        t = m_songModel.SnapTimeToSnapping (t, s, m_snapTolerance);

    auto length = m_newNoteLength;
    if (s != snapNone)
    {
        length = m_songModel.GetSnappingDivisionLength (t, s);
        m_newNoteLength = length;
    }

    NoteEvent note;
    note.note = noteNumber;
    note.velocity = m_newNoteVelocity;
    note.startSecs = static_cast<float> (t - m_timeOffset);
    note.endSecs = note.startSecs - 0.00001f + length;
    note.amplitude = 1.0f;

    const auto index = insertNoteEventUndoable (note);
    if (index < 0)
        return;

    m_clickedNote = m_notes->events[static_cast<size_t> (index)].get();
    ClearSelection();
    AddToSelection (m_clickedNote, true);
    m_clickedWasSelected = false;
    m_undoManager.setCurrentTransactionName ("Add Note");
}

void NoteLayer::RestoreSelectionIfNeeded (NoteEvent* note, bool wasSelected)
{
    if (m_inUndoRedo && wasSelected)
        AddToSelection (note, false);
}

void NoteLayer::ResortSelectionIfNeeded (int selectedIndex)
{
    if (m_inUndoRedo && selectedIndex >= 0)
        m_selection.Replace (selectedIndex);
}

void NoteLayer::ResortSelectionIfNeeded()
{
    if (m_inUndoRedo)
        m_selection.Resort();
}

void NoteLayer::dropVanishedNotes()
{
    const auto stamp = m_notes != nullptr ? m_notes->lastChangeMs.load() : 0u;
    if (m_notes != nullptr && stamp == m_checkedChangeStamp)
        return;
    m_checkedChangeStamp = stamp;

    if (m_selection.empty() && m_clickedNote == nullptr)
        return;

    std::vector<const NoteEvent*> present;
    if (m_notes != nullptr)
    {
        const std::lock_guard<NoteEventList> guard (*m_notes);
        present.reserve (m_notes->events.size());
        for (const auto& e : m_notes->events)
            present.push_back (e.get());
    }
    std::sort (present.begin(), present.end(), std::less<const NoteEvent*>());
    const auto isPresent = [&present] (const NoteEvent* note)
    { return std::binary_search (present.begin(), present.end(), note, std::less<const NoteEvent*>()); };

    if (m_clickedNote != nullptr && ! isPresent (m_clickedNote))
        m_clickedNote = nullptr;

    if (m_selection.removeIf ([&isPresent] (const NoteEvent* note) { return ! isPresent (note); }))
        notifySelectionChanged();
}
