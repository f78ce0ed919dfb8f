/*
 * Tells the command manager which note commands are available and carries them out on the selected
 * notes. GetCommandInfo derives names and enabled states from the selection, the clipboard and the
 * undo history; Perform first drops notes that have vanished, then calls a worker. The workers
 * compute new times and send them through undoable actions, so one transaction has to be open per
 * command: some workers open it, and for the rest Perform does. Note times are relative to the
 * clip, while grid, mouse and playhead times include m_timeOffset. Outside undo and redo the
 * actions leave the selection alone, so the workers re-sort, clear or rebuild it.
 */
#include "noteeditor/NoteLayer.h"

#include "editor/EditorCommandIds.h"
#include "model/PitchModel.h"
#include "model/timeline/SongDataModel.h"
#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteLayerActions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_set>

namespace
{
namespace Cmd = EditorCommandIds;
namespace Std = juce::StandardApplicationCommandIDs;

// Quantizing, legato, fixed length and overlap removal leave the same gap, so a note that ends
// where another begins does not count as overlapping it.
constexpr float splitGap = 0.00001f;          // the first part of a split ends this much before the second
constexpr float sameTime = 0.0001f;           // times closer than this count as equal
constexpr double quantizeMinimum = 0.05;      // shortest quantized note without a duration grid
constexpr double legatoNeighbourGap = 0.03;   // notes starting closer than this are one chord for legato

/** The ids that a drum layer refuses: everything that changes lengths or joins and
    splits notes. */
bool isRefusedOnDrums (int id)
{
    // quantizeStarts is not listed: it moves a hit without resizing it, as MoveNoteEventAction
    // works out the end from the current length on a drum layer.
    switch (id)
    {
        case Cmd::quantizeNotes:
        case Cmd::quantizeDurations:
        case Cmd::joinNotes:
        case Cmd::splitNote:
        case Cmd::makeMonophonic:
        case Cmd::removeOverlap:
        case Cmd::legato:
        case Cmd::fixedLength:
        case Cmd::chordifyNotes:
            return true;
        default:
            return false;
    }
}

// A count of 0 gives the singular, so pasting from an empty clipboard names its transaction "Paste
// Note".
juce::String plural (const char* name, size_t count)
{
    return juce::String (name) + (count > 1 ? "s" : "");
}
} // namespace

//==============================================================================
void NoteLayer::GetCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto selected = m_selection.size();
    const auto dragging = m_dragStarted;
    const auto noList = m_notes == nullptr || m_notes->empty();

    // Takes the reverse of what setActive expects: callers pass the condition that disables the
    // command.
    const auto set = [&info] (const char* shortName, const char* description, bool disabled)
    {
        info.setInfo (juce::translate (shortName), juce::translate (description), "Editing", 0);
        info.setActive (! disabled);
    };

    switch (id)
    {
        case Cmd::quantizeNotes:
            set ("Quantize Starts & Durations", "Quantize selected notes start and durations using the current quantization settings",
                 selected == 0 || dragging);
            break;
        case Cmd::quantizeStarts:
            set ("Quantize Starts", "Quantize the start time of the selected notes", selected == 0 || dragging);
            break;
        case Cmd::quantizeDurations:
            set ("Quantize Durations", "Quantize the duration of the selected notes", selected == 0 || dragging);
            break;
        case Cmd::joinNotes:
            // Two selected notes of any pitch enable this, but joinSelectedNotes joins only notes
            // that share a number; with pitches 60 and 64 it changes nothing.
            set ("Join Notes", "Join multiple midi notes into one note", selected < 2 || dragging);
            break;
        case Cmd::splitNote:
            // Exactly one, because SplitSelectedNote works on the front note of the selection
            // alone.
            set ("Split Note", "Split selected note at mouse cursor", selected != 1 || dragging);
            break;
        case Cmd::makeMonophonic:
            set ("Make Monophonic", "Remove all overlap between the selected notes to make them monophonic",
                 selected == 0 || dragging);
            break;
        case Cmd::removeOverlap:
            set ("Remove Overlap (same row)", "Remove overlap between the selected notes on each pitch row",
                 selected == 0 || dragging);
            break;
        case Cmd::addNote:
            set ("Add Note", "Add a note at the clicked location", dragging || m_editor.getEditingLayer() != this);
            break;
        case Cmd::legato:
            set ("Legato", "Make the selected notes legato", selected == 0 || dragging);
            break;
        case Cmd::fixedLength:
            set ("Fixed Length", "Set the selected notes to a fixed length", selected == 0 || dragging);
            break;
        case Cmd::chordifyNotes:
            set ("Chordify Notes", "Extend the selected notes to a common start and end time", selected < 2 || dragging);
            break;
        case Std::del:
            set ("Delete", "", selected == 0);
            info.addDefaultKeypress (juce::KeyPress::deleteKey, juce::ModifierKeys::noModifiers);
            break;
        case Std::cut:
            set ("Cut", "", selected == 0);
            info.addDefaultKeypress ('x', juce::ModifierKeys::commandModifier);
            break;
        case Std::copy:
            set ("Copy", "", selected == 0);
            info.addDefaultKeypress ('c', juce::ModifierKeys::commandModifier);
            break;
        case Std::paste:
            set ("Paste", "", m_pitchModel.GetNoteEventClipboard().empty());
            info.addDefaultKeypress ('v', juce::ModifierKeys::commandModifier);
            break;
        case Std::selectAll:
            set ("Select All", "", noList);
            info.addDefaultKeypress ('a', juce::ModifierKeys::commandModifier);
            break;
        case Std::undo:
            // The name carries the description of the step that would be undone, so it changes
            // with the history; `set` takes fixed texts and cannot build it.
            info.setInfo (juce::translate ("Undo ") + m_undoManager.getUndoDescription(), juce::translate ("Undo"),
                          "Editing", 0);
            info.setActive (m_undoManager.canUndo());
            info.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier);
            break;
        case Std::redo:
            info.setInfo (juce::translate ("Redo ") + m_undoManager.getRedoDescription(), juce::translate ("Redo"),
                          "Editing", 0);
            info.setActive (m_undoManager.canRedo());
            info.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
            break;
        default:
            return; // not a command of the layer: the info stays as it was
    }

    // Comes after the switch so that it overrides what the selection allowed. Perform makes the
    // same test, so the two stay in agreement.
    if (m_isDrumLayer && isRefusedOnDrums (id))
        info.setActive (false);
}

// Returns true for a command it recognises, even when the worker found nothing to change; false
// means an unknown id or one refused on a drum layer.
bool NoteLayer::Perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation)
{
    const auto id = invocation.commandID;
    if (m_isDrumLayer && isRefusedOnDrums (id))
        return false;

    // The selection holds plain addresses, and another editor may have removed some of those
    // notes. Join, overlap removal, legato, fixed length and chordify follow the addresses without
    // checking again, so this has to come first.
    dropVanishedNotes();
    switch (id)
    {
        case Cmd::quantizeNotes:
            QuantizeSelection (true, true, resolvedSnapping());
            return true;
        case Cmd::quantizeStarts:
            QuantizeSelection (true, false, resolvedSnapping());
            return true;
        case Cmd::quantizeDurations:
            QuantizeSelection (false, true, resolvedSnapping());
            return true;
        case Cmd::joinNotes:
            // joinSelectedNotes only names the current transaction. Without a new one here, its
            // changes would be added to the previous undo step and rename it. The same holds for
            // split, overlap removal, add and delete.
            m_undoManager.beginNewTransaction();
            joinSelectedNotes();
            return true;
        case Cmd::splitNote:
            m_undoManager.beginNewTransaction();
            // The empty point makes the worker use m_downPosition.
            SplitSelectedNote ({});
            return true;
        case Cmd::makeMonophonic:
            m_undoManager.beginNewTransaction();
            removeOverlap (false);
            return true;
        case Cmd::removeOverlap:
            m_undoManager.beginNewTransaction();
            removeOverlap (true);
            return true;
        case Cmd::addNote:
            m_undoManager.beginNewTransaction();
            // Shift leaves the start unsnapped; the length still comes from the grid unless
            // snapping is off.
            InsertNoteAtTime (m_downPosition, ! juce::ModifierKeys::currentModifiers.isShiftDown());
            return true;
        case Cmd::legato:
            makeLegato();
            return true;
        case Cmd::fixedLength:
            setFixedLength();
            return true;
        case Cmd::chordifyNotes:
            chordifySelectedNotes();
            return true;
        case Std::del:
            m_undoManager.beginNewTransaction();
            deleteSelectionUndoable();
            return true;
        case Std::cut:
            m_undoManager.beginNewTransaction();
            // Copied before the delete, which clears the selection.
            m_pitchModel.CopyToClipboard (m_selection.get());
            deleteSelectionUndoable();
            return true;
        case Std::copy:
            m_undoManager.beginNewTransaction();
            m_pitchModel.CopyToClipboard (m_selection.get());
            return true;
        case Std::paste:
            pasteClipboard();
            return true;
        case Std::selectAll:
            selectAll();
            return true;
        case Std::undo:
        case Std::redo:
            undoOrRedo (id == Std::undo);
            return true;
        default:
            return false;
    }
}

//==============================================================================
void NoteLayer::moveNoteUndoable (NoteEvent* note, float start, float end)
{
    // Passing the note's own number keeps its pitch. The undo manager takes ownership of the
    // action and adds it to the open transaction, so a loop of these calls is undone as one step.
    m_undoManager.perform (new MoveNoteEventAction (*this, m_notes, note, start, end, note->note));
}

// Marks the document only when the list's change stamp differs from the last one seen, so a
// command that moved nothing does not make it dirty. Remembering the stamp keeps a second call
// from marking the same change again.
void NoteLayer::markDocumentIfChanged()
{
    if (m_notes == nullptr)
        return;
    const auto stamp = m_notes->lastChangeMs.load();
    if (stamp == m_seenChangeStamp)
        return;
    m_seenChangeStamp = stamp;
    m_editor.SetDocAsDirty();
}

void NoteLayer::QuantizeSelection (bool starts, bool durations, SnappingValue snapping)
{
    dropVanishedNotes();
    // Drum layers are turned away only when durations are involved; quantizing starts goes on.
    if (m_notes == nullptr || m_selection.empty() || (durations && m_isDrumLayer))
        return;

    m_undoManager.beginNewTransaction (plural ("Quantize Note", m_selection.size()));
    const auto o = static_cast<double> (m_timeOffset);
    const auto notes = m_selection.get();
    for (auto* note : notes)
    {
        // Snapping works on song time, so the offset is added here and taken off again when the
        // move is made.
        const auto a = o + note->startSecs;
        const auto q = static_cast<double> (m_songModel.SnapTimeToSnapping (a, snapping, m_snapTolerance));
        const auto start = starts ? q : a;
        const auto length = static_cast<double> (note->endSecs - note->startSecs);

        double end, minimum;
        if (durations)
        {
            // The length is measured from the snapped start q even if the start itself stays put,
            // so a duration-only quantize gives a grid length to a note that remains off the grid.
            // With q = 1.0 and a length of 0.3, an end snapped to 1.25 gives start + 0.24999.
            end = start + (m_songModel.SnapTimeToSnapping (q + length, snapping, m_snapTolerance) - q) - splitGap;
            minimum = m_songModel.GetSnappingDivisionLength (start, snapping);
        }
        else
        {
            // Without durations the length is kept, but a very short note is stretched: 0.02 s
            // becomes 0.04999 s, the minimum less the gap.
            end = start + length;
            minimum = quantizeMinimum;
        }
        // Also catches an end that snapped back onto the start, which would leave a negative
        // length: with a division of 0.25 the note becomes 0.24999 long. Drum hits are left out,
        // as they keep their length.
        if (! m_isDrumLayer && end - start < minimum)
            end = start - splitGap + minimum;

        moveNoteUndoable (note, static_cast<float> (start - o), static_cast<float> (end - o));
    }

    // The move actions re-sort the selection only during undo and redo, so after a first perform
    // it has to be done here.
    m_selection.Resort();
    m_editor.repaint();
    markDocumentIfChanged();
}

void NoteLayer::joinSelectedNotes()
{
    if (m_isDrumLayer || m_notes == nullptr || m_selection.empty())
        return;

    // Grouped by pitch, since only notes on the same row are joined; a pitch with a single note is
    // left as it is.
    std::map<int, std::vector<NoteEvent*>> byNumber;
    for (auto* note : m_selection.get())
        byNumber[note->note].push_back (note);
    // Starts as the whole selection; each joined group is then replaced by its one new note.
    auto newSelection = m_selection.get();

    for (auto& [number, group] : byNumber)
    {
        if (group.size() < 2)
            continue;

        // Start, velocity and the rest come from the group's first note and only the end is
        // gathered, so the selection has to be in start order. Gaps are filled: 0 to 1 and 2 to 3
        // become 0 to 3.
        NoteEvent joined = *group.front();
        for (auto* note : group)
            joined.endSecs = std::max (joined.endSecs, note->endSecs);

        // The members must leave newSelection, or the loop at the end would select notes that are
        // no longer in the list.
        const std::unordered_set<const NoteEvent*> members (group.begin(), group.end());
        newSelection.erase (std::remove_if (newSelection.begin(), newSelection.end(),
                                            [&members] (const NoteEvent* n) { return members.count (n) != 0; }),
                            newSelection.end());

        for (auto* note : group)
            deleteNoteEventUndoable (note, true);

        // The index holds only until the next insert or delete, so it is turned into the note's
        // address at once. A refused insert gives -1 and selects nothing.
        const auto index = insertNoteEventUndoable (joined);
        if (index >= 0)
            newSelection.push_back (m_notes->events[static_cast<size_t> (index)].get());
    }

    ClearSelection();
    for (auto* note : newSelection)
        AddToSelection (note, false);
    m_editor.getCommandManager().commandStatusChanged();
    m_editor.repaint();
    m_undoManager.setCurrentTransactionName ("Join Notes");
    markDocumentIfChanged();
}

void NoteLayer::SplitSelectedNote (juce::Point<float> point)
{
    dropVanishedNotes();
    if (m_selection.empty() || m_isDrumLayer || m_notes == nullptr)
        return;
    // A default point, (0, 0), stands for "none given".
    if (point == juce::Point<float>())
        point = m_downPosition;

    auto* note = m_selection.get().front();
    const auto number = m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (point.y));
    const auto snapping = resolvedSnapping();
    auto t = m_editor.xToTime (point.x);
    if (snapping != snapNone)
        t = m_songModel.SnapTimeToSnapping (t, snapping, m_snapTolerance);
    // Back to clip time only after snapping, because the grid lies on song time.
    t -= m_timeOffset;

    const auto start = static_cast<double> (note->startSecs), end = static_cast<double> (note->endSecs);
    // The point has to be on the note's own row and strictly inside it, and both parts must last
    // at least m_snapTolerance; otherwise nothing is split. A note from 1.0 to 2.0 cut at 1.5
    // gives 1.0 to 1.49999 and 1.5 to 2.0.
    if (number == note->note && start < t && t < end && t - splitGap - start >= m_snapTolerance
        && end - t >= m_snapTolerance)
    {
        NoteEvent first = *note, second = *note;
        first.endSecs = static_cast<float> (t) - splitGap;
        second.startSecs = static_cast<float> (t);

        // Although false is passed, the note is recorded as selected if m_selection contains it,
        // so undo selects it again. That is why the selection is cleared only afterwards; neither
        // part ends up selected.
        deleteNoteEventUndoable (note, false);
        insertNoteEventUndoable (first);
        insertNoteEventUndoable (second);
        m_undoManager.setCurrentTransactionName ("Split Note");
        ClearSelection();
    }
    markDocumentIfChanged();
}

void NoteLayer::removeOverlap (bool perRow)
{
    if (m_isDrumLayer || m_notes == nullptr || m_selection.empty())
        return;

    // The pairwise rule: a note that the next one starts inside ends just before it, or
    // goes when nothing of it would be left.
    auto apply = [this] (const std::vector<NoteEvent*>& notes)
    {
        // Comparing neighbours is enough when the starts are in order: a note cut before the next
        // start cannot reach any later one. Notes at 0 to 2 and 1 to 3 give 0 to 0.99999 and 1 to
        // 3.
        for (size_t i = 0; i + 1 < notes.size(); ++i)
        {
            auto* current = notes[i];
            const auto* next = notes[i + 1];
            if (! (next->startSecs < current->endSecs))
                continue;
            const auto end = next->startSecs - splitGap;
            // True for equal starts too, so of several notes starting together only the last in
            // the order stays.
            if (end <= current->startSecs)
            {
                // The note has just left the selection, so the delete could not find it there;
                // passing true is what lets undo select it again.
                m_selection.Remove (current);
                deleteNoteEventUndoable (current, true);
            }
            else
            {
                moveNoteUndoable (current, current->startSecs, end);
            }
        }
    };

    if (perRow)
    {
        // The groups are vectors of their own, so `apply` can take notes out of the selection
        // while it walks them.
        std::map<int, std::vector<NoteEvent*>> byNumber;
        for (auto* note : m_selection.get())
            byNumber[note->note].push_back (note);
        for (auto& [number, group] : byNumber)
            apply (group);
        m_undoManager.setCurrentTransactionName ("Remove Note Overlap (per row)");
    }
    else
    {
        apply (std::vector<NoteEvent*> (m_selection.get())); // the rule takes notes out of the selection
        m_editor.getCommandManager().commandStatusChanged();
        m_undoManager.setCurrentTransactionName ("Remove Note Overlap (make monophonic)");
    }

    m_selection.Resort();
    m_editor.repaint();
    markDocumentIfChanged();
}

void NoteLayer::makeLegato()
{
    if (m_isDrumLayer || m_notes == nullptr || m_selection.empty())
        return;

    // A sorted copy: the search below needs ascending starts, and the selection itself is not
    // touched.
    auto notes = m_selection.get();
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteEvent* a, const NoteEvent* b)
                      { return a->startSecs != b->startSecs ? a->startSecs < b->startSecs : a->endSecs < b->endSecs; });

    m_undoManager.beginNewTransaction ("Legato Notes");
    for (auto it = notes.begin(); it != notes.end(); ++it)
    {
        auto* current = *it;
        // Only ends change here, so the starts stay sorted for the search.
        const auto limit = static_cast<double> (current->startSecs) + legatoNeighbourGap;
        // Finds the first note that starts more than 0.03 s later, skipping the rest of the chord.
        // With starts at 0, 0.02 and 1.0, the first two both reach to 0.99999.
        const auto following = std::partition_point (it + 1, notes.end(), [limit] (const NoteEvent* n)
                                                     { return static_cast<double> (n->startSecs) <= limit; });
        // Nothing follows the last note or chord, so its length stays.
        if (following == notes.end())
            continue;
        const auto end = (*following)->startSecs - splitGap;
        // Legato only lengthens: a note that already reaches past the next start is not cut.
        if (end > current->endSecs)
            moveNoteUndoable (current, current->startSecs, end);
    }

    m_selection.Resort();
    m_editor.repaint();
    markDocumentIfChanged();
}

void NoteLayer::setFixedLength()
{
    if (m_isDrumLayer || m_notes == nullptr || m_selection.empty())
        return;

    // Unlike resolvedSnapping, this also replaces snapNone, because a fixed length needs a
    // division even with the grid off.
    auto snapping = m_songModel.GetSnapping();
    if (snapping == snapNone || snapping == snapHalfAlt || snapping == snapUseSongSetting)
        snapping = snapSixteenth;

    m_undoManager.beginNewTransaction ("Fixed Note Length");
    const auto notes = m_selection.get();
    for (auto* note : notes)
    {
        // The division is asked for at the note's song position, and the length never falls below
        // m_snapTolerance before the gap is taken off. A division of 0.125 at 1.0 gives an end of
        // 1.12499.
        const auto length = std::max (static_cast<double> (m_songModel.GetSnappingDivisionLength (m_timeOffset + note->startSecs, snapping)),
                                      m_snapTolerance);
        const auto end = static_cast<float> (note->startSecs - splitGap + length);
        // Notes that already have this length get no action; if that is true of all of them, no
        // undo step is made.
        if (std::abs (note->endSecs - end) >= sameTime)
            moveNoteUndoable (note, note->startSecs, end);
    }

    m_selection.Resort();
    m_editor.repaint();
    markDocumentIfChanged();
}

void NoteLayer::chordifySelectedNotes()
{
    if (m_isDrumLayer || m_notes == nullptr || m_selection.size() < 2)
        return;

    // The common range is worked out before any note moves, as the moves change the values read
    // here. Notes at 0 to 1 and 0.5 to 2 both become 0 to 2.
    auto start = m_selection.get().front()->startSecs, end = m_selection.get().front()->endSecs;
    for (auto* note : m_selection.get())
    {
        start = std::min (start, note->startSecs);
        end = std::max (end, note->endSecs);
    }

    std::vector<NoteEvent*> changing;
    for (auto* note : m_selection.get())
        if (std::abs (note->startSecs - start) >= sameTime || std::abs (note->endSecs - end) >= sameTime)
            changing.push_back (note);
    if (changing.empty())
        return; // nothing to change: no undo step

    m_undoManager.beginNewTransaction ("Chordify Notes");
    for (auto* note : changing)
        moveNoteUndoable (note, start, end);

    m_selection.Resort();
    m_editor.repaint();
    markDocumentIfChanged();
}

void NoteLayer::pasteClipboard()
{
    const auto now = m_editor.getPlayHeadState().GetDisplayPlayheadTime();
    const auto& clipboard = m_pitchModel.GetNoteEventClipboard();

    // Happens even with an empty clipboard, so paste always drops the old selection.
    ClearSelection();
    m_undoManager.beginNewTransaction (plural ("Paste Note", clipboard.size()));
    if (clipboard.empty() || m_notes == nullptr)
        return;

    auto earliest = clipboard.front().startSecs;
    for (const auto& note : clipboard)
        earliest = std::min (earliest, note.startSecs);
    // Puts the earliest note at the playhead and keeps the spacing of the others. With an offset
    // of 4, the playhead at 10 and the earliest note at 2, the shift is 4: the note goes to 6 in
    // the clip, which is 10 in the song.
    const auto shift = static_cast<float> (now - (static_cast<double> (earliest) + m_timeOffset));

    // The clipboard is the document's: copy it first, as the inserts below mark the
    // document and its listeners may copy to it.
    const auto pasted = clipboard;
    for (auto note : pasted)
    {
        note.startSecs += shift;
        note.endSecs += shift;
        const auto index = insertNoteEventUndoable (note);
        if (index >= 0)
            AddToSelection (m_notes->events[static_cast<size_t> (index)].get(), false);
    }

    m_undoManager.beginNewTransaction(); // the next edit is a step of its own
    m_editor.repaint();
}

void NoteLayer::undoOrRedo (bool undo)
{
    m_undoManager.beginNewTransaction();
    // While this is set, the actions keep the selection in step with the notes they remove,
    // restore and move. It must be lowered again straight after, or ordinary edits would change
    // the selection a second time.
    m_inUndoRedo = true;
    const auto done = undo ? m_undoManager.undo() : m_undoManager.redo();
    m_inUndoRedo = false;

    // A drag, band or clicked note belongs to the list as it was before the step, so it is dropped
    // once the stamp shows a change. With nothing to undo or redo it is left alone.
    if (done && m_notes != nullptr && m_notes->lastChangeMs.load() != m_seenChangeStamp)
    {
        m_seenChangeStamp = m_notes->lastChangeMs.load();
        m_dragStarted = false;
        m_bandActive = false;
        m_clickedNote = nullptr;
        m_selectionBand = {};
        DeselectHiddenNotes();
        m_editor.getCommandManager().commandStatusChanged();
    }
    m_editor.repaint();
}

void NoteLayer::popupItemChosen (int result, std::weak_ptr<ViewableLayer> held)
{
    // Only a weak pointer waits with the menu, so an open menu does not keep the layer alive; the
    // lock holds it until the choice is handled. An expired pointer gives a null cast, so one test
    // covers that and a layer of another type.
    auto owner = held.lock();
    auto* layer = dynamic_cast<NoteLayer*> (owner.get());
    if (layer == nullptr)
        return; // the layer went while the menu was open

    if (result == Std::selectAll)
    {
        layer->selectAll();
    }
    else if (result == Std::del)
    {
        // This path does not go through Perform, so it has to open the transaction itself.
        layer->m_undoManager.beginNewTransaction();
        layer->deleteSelectionUndoable();
    }
    else if (result == restorePreviousZoomItem)
    {
        layer->m_editor.RestoreLastZoomFromStack();
    }
}
