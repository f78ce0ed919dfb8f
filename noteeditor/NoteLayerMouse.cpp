// The note layer's mouse and keyboard editing: hover cursors, presses, drags that move,
// resize or change the velocity of the selected notes, the selection band, the context
// menu, the release that records a drag as one undo step, and the editing keys.

#include "noteeditor/NoteLayer.h"

#include "model/PlayHeadState.h"
#include "model/timeline/SongDataModel.h"
#include "noteeditor/DeleteNoteMouseTool.h"
#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteLayerActions.h"
#include "noteeditor/SmartNoteMouseTool.h"
#include "noteeditor/SplitNoteMouseTool.h"

#include <LyraxBinaryData.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace
{
// What a held press does to the selected notes. The values index the transaction names in
// finishDrag, so a new or reordered mode needs the same change there.
enum DragMode
{
    noDrag = 0,
    addDrag = 1,
    moveDrag = 2,
    startDrag = 3,
    endDrag = 4,
    velocityDrag = 5
};

constexpr int dragStartDistance = 3;      // pixels a press must travel before a drag or band starts
constexpr size_t bulkMoveCount = 32;       // from this many notes a drag rewrites the list under one lock
constexpr float shortestNote = 0.05f;      // seconds a resized note keeps at least
constexpr float addedNoteSeedLength = 0.001f; // the new note's end while its length is dragged
constexpr int widestEdgeZone = 10;         // pixels
// The share of the editor's height that sweeps velocity from 0 to 1. velocityDragLongest caps it,
// which takes effect from a height of about 556 pixels (250 / 0.45).
constexpr double velocityDragHeightShare = 0.45;
constexpr double velocityDragLongest = 250.0; // pixels that span the whole velocity range
// 21 to 108 inclusive makes the 88 rows. applyDrag limits the shift of the whole selection with
// these two, not each note by itself, so chords keep their intervals.
constexpr int lowestMovedNote = 21;        // moves keep notes on the 88 rows
constexpr int highestMovedNote = 108;
constexpr int pencilHotSpotX = 4;
constexpr int pencilHotSpotY = 27;
constexpr int svgCursorSize = 24;
} // namespace

const char* const NoteLayer::splitCursorSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)"
    R"(<path d="M16 2 L19 8 L19 26 L13 26 L13 8 Z" fill="white" stroke="black" stroke-width="1" stroke-linejoin="round"/>)"
    R"(<path d="M16 8 L16 24" stroke="black" stroke-width="0.8"/>)"
    R"(<circle cx="16" cy="16" r="0.8" fill="black"/></svg>)";

const char* const NoteLayer::deleteCursorSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="white" stroke="white" stroke-width="1" stroke-linejoin="round">)"
    R"(<path d="M2 1L2 15 6 11.5 8.5 17 10.5 16 8 10.5 13 10.5z"/>)"
    R"(<circle cx="18" cy="18" r="4" stroke="none"/>)"
    R"(<path d="M15.8 18h4.4" stroke="black" stroke-width="1.5" stroke-linecap="round"/></svg>)";

namespace
{
juce::Point<int> rounded (juce::Point<float> position)
{
    return { juce::roundToInt (position.x), juce::roundToInt (position.y) };
}

// The comparison is exact on purpose: untouched notes hold bit for bit the values that were copied
// at the drag's start. Velocity is left out, as velocity drags take their own path in finishDrag.
bool sameTimesAndNote (const NoteEvent& a, const NoteEvent& b)
{
    return a.startSecs == b.startSecs && a.endSecs == b.endSecs && a.note == b.note;
}

/** Copies the values a drag changes from `from` into `to`. */
void copyDragValues (const NoteEvent& from, NoteEvent& to)
{
    to.startSecs = from.startSecs;
    to.endSecs = from.endSecs;
    to.note = from.note;
}
} // namespace

//==============================================================================
juce::Image NoteLayer::drawSvgCursorImage (const juce::String& svgText)
{
    // Text that does not parse, or that gives no drawable, yields a null image, which
    // createMouseCursorFromSvg checks for.
    const auto xml = juce::XmlDocument::parse (svgText);
    if (xml == nullptr)
        return {};
    const auto drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, svgCursorSize, svgCursorSize, true);
    juce::Graphics g (image);
    const auto bounds = drawable->getDrawableBounds();
    auto transform = juce::AffineTransform();
    // Empty bounds keep the identity transform, which avoids a division by zero in the scale.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        // The smaller ratio fits the drawing without distorting it. Bounds of 12 by 48 give min
        // (2, 0.5) = 0.5, so the drawing becomes 6 by 24. Its centre is moved to the origin first
        // because scaling works about the origin, and then to the middle of the image.
        const auto scale = std::min (svgCursorSize / bounds.getWidth(), svgCursorSize / bounds.getHeight());
        transform = juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY())
                        .scaled (scale)
                        .translated (svgCursorSize * 0.5f, svgCursorSize * 0.5f);
    }
    drawable->draw (g, 1.0f, transform);
    return image;
}

juce::MouseCursor NoteLayer::createMouseCursorFromSvg (const juce::String& svgText, int hotspotX, int hotspotY)
{
    const auto image = drawSvgCursorImage (svgText);
    // A failed drawing falls back to the default cursor instead of an empty one.
    if (! image.isValid())
        return {};
    return juce::MouseCursor (image, hotspotX, hotspotY);
}

void NoteLayer::makeToolsAndCursors()
{
    m_smartTool = std::make_unique<SmartNoteMouseTool>();
    m_splitTool = std::make_unique<SplitNoteMouseTool>();
    m_deleteTool = std::make_unique<DeleteNoteMouseTool>();
    // m_currentTool only points at one of the three tools owned above. Until it is set, the mouse
    // and key handlers use the layer's default behaviour.
    m_currentTool = m_smartTool.get();

    // Decoded here rather than through juce::ImageCache, whose purge timer must not
    // outlive the plug-in's message thread.
    const auto pencil = juce::ImageFileFormat::loadFrom (LyraxBinaryData::pencil_cursor_png,
                                                         (size_t) LyraxBinaryData::pencil_cursor_pngSize);
    m_pencilCursor = juce::MouseCursor (pencil, pencilHotSpotX, pencilHotSpotY);
    m_splitCursor = createMouseCursorFromSvg (splitCursorSvg, 16, 2);
    m_deleteCursor = createMouseCursorFromSvg (deleteCursorSvg, 2, 1);
}

// Switches the tool that receives the layer's mouse and key events. Ids other than 1 and 2 select
// the smart tool. The pointer is null if makeToolsAndCursors has not run yet.
void NoteLayer::SetToolId (int toolId)
{
    m_toolId = toolId;
    switch (toolId)
    {
        case 1: m_currentTool = m_splitTool.get(); break;
        case 2: m_currentTool = m_deleteTool.get(); break;
        default: m_currentTool = m_smartTool.get(); break;
    }
}

//==============================================================================
bool NoteLayer::mouseMove (const juce::MouseEvent& event)
{
    // The current tool sees the event first and is handed the layer, so that it can work on it;
    // with no tool the default handler runs. The other four handlers below follow the same scheme.
    return m_currentTool != nullptr ? m_currentTool->mouseMove (*this, event) : defaultMouseMove (event);
}

bool NoteLayer::mouseDown (const juce::MouseEvent& event)
{
    return m_currentTool != nullptr ? m_currentTool->mouseDown (*this, event) : defaultMouseDown (event);
}

bool NoteLayer::mouseDrag (const juce::MouseEvent& event)
{
    return m_currentTool != nullptr ? m_currentTool->mouseDrag (*this, event) : defaultMouseDrag (event);
}

bool NoteLayer::mouseUp (const juce::MouseEvent& event)
{
    return m_currentTool != nullptr ? m_currentTool->mouseUp (*this, event) : defaultMouseUp (event);
}

bool NoteLayer::keyPressed (const juce::KeyPress& key)
{
    return m_currentTool != nullptr ? m_currentTool->keyPressed (*this, key) : defaultKeyPressed (key);
}

//==============================================================================
int NoteLayer::dragModeForPitchedNoteAt (const NoteEvent& note, float x) const
{
    const auto x0 = m_editor.timeToX (toTimelineTime (note.startSecs));
    const auto x1 = m_editor.timeToX (toTimelineTime (note.endSecs));
    const auto third = (x1 - x0) / 3.0f;
    // Each edge zone takes a third of the note's width in whole pixels, at most 10, so the middle
    // stays free for moving. A note 60 pixels wide gets zones of 10, one of 15 pixels gets 5, and
    // one of 2 pixels gets none and can only be moved.
    const auto zone = third < 1.0f ? 0.0f : (third >= widestEdgeZone ? static_cast<float> (widestEdgeZone) : std::floor (third));
    if (x < x0 + zone)
        return startDrag;
    if (x > x1 - zone)
        return endDrag;
    return moveDrag;
}

// Shows in advance what a press would do, so its tests have to agree with the choice of drag mode
// in defaultMouseDown: velocity first, then the edges of pitched notes, then a move. Command over
// a note announces the vertical-only move.
bool NoteLayer::defaultMouseMove (const juce::MouseEvent& event)
{
    const auto mods = event.mods;
    auto cursor = juce::MouseCursor (juce::MouseCursor::NormalCursor);
    if (const auto* note = hitDetectPoint (event.position))
    {
        if (m_editor.isVelocityToolMode())
            cursor = juce::MouseCursor::UpDownResizeCursor;
        else if (! m_isDrumLayer && dragModeForPitchedNoteAt (*note, event.position.x) != moveDrag)
            cursor = juce::MouseCursor::LeftRightResizeCursor;
        else
            cursor = mods.isCommandDown() ? juce::MouseCursor::UpDownResizeCursor
                                          : juce::MouseCursor::UpDownLeftRightResizeCursor;
    }
    else if (mods.isAltDown() && ! mods.isCtrlDown())
    {
        cursor = m_pencilCursor;
    }
    m_editor.setMouseCursor (cursor);
    return true;
}

//==============================================================================
bool NoteLayer::gestureListIntact() const
{
    // The list must still exist, must still be the one the layer shows, and must carry the stamp
    // of the gesture's own last write. A different stamp means that something else changed the
    // list, and the note pointers held by the gesture may be stale.
    const auto list = m_gestureList.lock();
    return list != nullptr && list == m_notes && list->lastChangeMs.load() == m_gestureStamp;
}

// Has to follow every write the gesture makes to the list; otherwise the next gestureListIntact
// would take that write for a foreign change and the drag would be abandoned.
void NoteLayer::noteGestureWrite()
{
    if (m_notes != nullptr)
        m_gestureStamp = m_notes->lastChangeMs.load();
}

// Clears the press and drag fields but not m_gestureList, which the callers reset themselves.
// finishDrag reads several of these fields, so it has to run before this.
void NoteLayer::endGestureState()
{
    m_dragCopies.clear();
    m_insertedByClick = false;
    m_dragStarted = false;
    m_dragApplied = false;
    m_clickedNote = nullptr;
    m_dragMode = noDrag;
    m_dragAnchorIndex = -1;
    m_pressActive = false;
}

// Ends a gesture whose list was changed or replaced elsewhere. It works on the list the gesture
// began with, which may no longer be m_notes, and records nothing for undo.
void NoteLayer::abandonGesture()
{
    if (m_bandActive)
    {
        m_bandActive = false;
        m_selectionBand = {};
    }

    // Put back what the drag moved, but only notes that are still in the list: a change
    // made elsewhere may have removed some (their addresses are compared, never followed).
    const auto list = m_gestureList.lock();
    if (m_dragStarted && m_dragApplied && list != nullptr)
    {
        const auto& selected = m_selection.get();
        // Selection and copies are paired by index, so the shorter of the two sets the limit.
        const auto count = std::min (selected.size(), m_dragCopies.size());
        const std::lock_guard<NoteEventList> lock (*list);
        // The addresses are collected once, so each selected note is then checked with one hash
        // lookup instead of a walk through the whole list.
        std::unordered_set<const NoteEvent*> present;
        present.reserve (list->size());
        for (const auto& note : list->events)
            present.insert (note.get());
        auto anyChanged = false;
        for (size_t k = 0; k < count; ++k)
        {
            if (present.count (selected[k]) == 0)
                continue;
            auto& copy = m_dragCopies[k];
            anyChanged = anyChanged || ! sameTimesAndNote (*selected[k], copy) || selected[k]->velocity != copy.velocity;
            copyDragValues (copy, *selected[k]);
            selected[k]->velocity = copy.velocity;
        }
        // Changed times can break the list's order, which the binary searches rely on, so it is
        // sorted before the lock is released.
        if (anyChanged)
            list->SortNoLock();
    }
    if (m_dragStarted && list == m_notes)
        m_selection.Resort();

    endGestureState();
    m_gestureList.reset();
}

//==============================================================================
bool NoteLayer::defaultMouseDown (const juce::MouseEvent& event)
{
    // The transaction starts at the press, so whatever is recorded up to the release, an inserted
    // note included, is undone together.
    m_undoManager.beginNewTransaction();
    m_bandActive = false;
    m_insertedByClick = false;
    m_dragStarted = false;
    m_dragApplied = false;
    m_dragAnchorIndex = -1;
    m_selectionBand = {};
    m_downPosition = event.position;
    m_downMods = event.mods.getRawFlags();
    // Stays false until the end of a complete left press. The early returns below thus leave no
    // active press, and the drags and the release that follow are ignored.
    m_pressActive = false;

    // Only the right button opens the menu: Ctrl with the left button is a Command gesture here.
    if (event.mods.isRightButtonDown())
    {
        m_clickedNote = hitDetectPoint (event.position);
        // A right click on a note outside the selection replaces the selection, while one on a
        // selected note keeps the group, so the menu's commands apply to all of it. Shift adds to
        // what is selected.
        if (! event.mods.isShiftDown() && m_clickedNote != nullptr && ! m_selection.Contains (m_clickedNote))
            ClearSelection();
        AddToSelection (m_clickedNote, true);
        m_clickedNote = nullptr;
        showContextMenu();
        return true;
    }

    if (! event.mods.isLeftButtonDown() || ! m_isEditing || m_notes == nullptr)
        return false;

    const auto shift = event.mods.isShiftDown();
    const auto command = event.mods.isCommandDown();
    const auto option = event.mods.isAltDown() && ! event.mods.isCtrlDown();
    const auto snapping = resolvedSnapping();

    m_clickedNote = hitDetectPoint (event.position);
    if (m_clickedNote != nullptr)
    {
        // In velocity mode Command turns the drag into a move. applyDrag reads Command again, so
        // while the key stays down that move changes only the pitch.
        if (m_editor.isVelocityToolMode())
            m_dragMode = command ? moveDrag : velocityDrag;
        else
            m_dragMode = m_isDrumLayer ? moveDrag : dragModeForPitchedNoteAt (*m_clickedNote, event.position.x);
        m_insertedByClick = false;
        // Recorded before the selection changes below, because the release needs the earlier state
        // to decide whether a Shift click adds or removes the note.
        m_clickedWasSelected = m_selection.Contains (m_clickedNote);
        // The least length that a snapped end drag leaves: one grid division at the note's start,
        // or shortestNote while snapping is off.
        m_newNoteLength = snapping != snapNone
                              ? m_songModel.GetSnappingDivisionLength (toTimelineTime (m_clickedNote->startSecs), snapping)
                              : shortestNote;
    }
    else
    {
        m_dragMode = option ? addDrag : noDrag;
        m_insertedByClick = option;
        m_clickedWasSelected = false;
        m_newNoteLength = shortestNote;
    }

    // A press on a selected note keeps the selection so that the whole group can be dragged. If no
    // drag follows, the release narrows it to the one note.
    if (! shift && ! m_selection.Contains (m_clickedNote))
        ClearSelection();

    if (m_dragMode == addDrag)
    {
        // No note is added off the rows: the new note would have no number.
        const auto row = m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (event.position.y));
        const auto unit = m_editor.yToUnit (event.position.y);
        if (row != NoteEditor::noNote && unit >= 0.0 && unit < NoteEditor::totalHeightUnits)
            InsertNoteAtTime (event.position, ! shift);
        else
            m_clickedNote = nullptr;
        // No note came of the press, so it goes on as a press on empty ground.
        if (m_clickedNote == nullptr)
        {
            m_dragMode = noDrag;
            m_insertedByClick = false;
        }
        else if (m_isDrumLayer)
        {
            // Only moves and velocity drags apply to a drum layer, so a fresh hit follows the
            // pointer instead of having its length dragged.
            m_dragMode = moveDrag;
        }
    }

    if (m_clickedNote != nullptr)
    {
        // With Shift held the choice is left to the release, or to the start of a drag, which adds
        // the note.
        if (! shift)
            AddToSelection (m_clickedNote, true);
        // Edge and velocity drags leave the pitch alone, so only adding and moving play the note
        // under the pointer.
        if (m_dragMode == addDrag || m_dragMode == moveDrag)
        {
            const auto unit = m_editor.yToUnit (event.position.y);
            m_editor.PlayClickedMidiNote (unit < 0.0 || unit >= NoteEditor::totalHeightUnits
                                              ? NoteEditor::noNote
                                              : m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (event.position.y)));
        }
    }

    m_pressActive = true;
    m_gestureList = m_notes;
    // The stamp is taken last, after a possible insertion, so that the gesture's own new note does
    // not count as a foreign change.
    noteGestureWrite();
    return true;
}

//==============================================================================
template <typename Change>
void NoteLayer::rewriteSelectedNotes (Change&& change)
{
    // Applies change to each selected note together with its saved copy. The selection must keep
    // its order throughout the drag, because the note at index k belongs to the copy at index k.
    // Each call starts from the saved values, so rounding does not add up over a long drag.
    const auto& selected = m_selection.get();
    const auto count = std::min (selected.size(), m_dragCopies.size());
    if (count >= bulkMoveCount)
    {
        // Large groups are changed in place under one lock and sorted once, instead of paying for
        // a removal and an insertion per note.
        const std::lock_guard<NoteEventList> lock (*m_notes);
        for (size_t k = 0; k < count; ++k)
            change (*selected[k], m_dragCopies[k]);
        m_notes->SortNoLock();
        return;
    }
    for (size_t k = 0; k < count; ++k)
    {
        // The note leaves the list while its times change and goes back in at its new place, which
        // keeps the list sorted. Only ownership moves; the object keeps its address, so the
        // pointers in the selection and m_clickedNote stay valid.
        auto held = m_notes->RemoveAndReturn (selected[k]);
        if (held == nullptr)
            continue; // not in the list (any more): nothing to move
        change (*held, m_dragCopies[k]);
        m_notes->Insert (std::move (held));
    }
}

// Works out one time shift and one pitch shift from the held note and the pointer, then applies
// them to all dragged notes. defaultMouseDrag must have filled m_dragCopies and set a valid
// m_dragAnchorIndex first.
void NoteLayer::applyDrag (const juce::MouseEvent& event)
{
    if (m_selection.empty() || (m_isDrumLayer && m_dragMode != moveDrag && m_dragMode != velocityDrag))
        return;

    const auto& anchor = m_dragCopies[static_cast<size_t> (m_dragAnchorIndex)];
    // Command during a move holds the time still, so snapping is dropped as well. Shift turns
    // snapping off for the other drags and for free moves.
    const auto constrain = m_dragMode == moveDrag && event.mods.isCommandDown();
    const auto snapping = resolvedSnapping();
    const auto snap = snapping != snapNone && ! event.mods.isShiftDown() && ! constrain;
    const auto down = rounded (m_downPosition);
    const auto dt = constrain ? 0.0 : m_editor.xToTime (event.position.x) - m_editor.xToTime (static_cast<float> (down.x));

    auto noteAt = [this] (float y) {
        const auto unit = m_editor.yToUnit (y);
        if (unit < 0.0 || unit >= NoteEditor::totalHeightUnits)
            return NoteEditor::noNote;
        return m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (y));
    };

    const auto layout = getRowLayout();
    int shift;
    if (layout.compact)
    {
        // No lane note may leave the nine lanes.
        auto lo = -NoteEditor::numDrumLanes, hi = NoteEditor::numDrumLanes;
        for (const auto& copy : m_dragCopies)
        {
            const auto lane = LyraxMidiRows::laneOfNote (copy.note);
            if (lane < 0)
                continue;
            // The tightest limits of all notes win. With notes in lanes 2 and 6 of nine, lo
            // becomes -2 and hi becomes 2, so a drag of five rows down shifts by 2. Notes without
            // a lane set no limit.
            lo = std::max (lo, -lane);
            hi = std::min (hi, NoteEditor::numDrumLanes - 1 - lane);
        }
        const auto r = m_editor.GetDisplayRowAtY (event.position.y);
        const auto r0 = m_editor.GetDisplayRowAtY (static_cast<float> (down.y));
        shift = juce::jlimit (lo, hi, r - r0);
    }
    else
    {
        const auto here = noteAt (event.position.y), there = noteAt (static_cast<float> (down.y));
        if (here == NoteEditor::noNote || there == NoteEditor::noNote)
        {
            shift = m_lastDragPitch; // off the rows the last valid shift holds
        }
        else
        {
            // Notes stay on the 88 rows; one already outside them moves no further out.
            auto lo = -127, hi = 127;
            for (const auto& copy : m_dragCopies)
            {
                // For notes 60 and 100, lo is max (-39, -79) = -39 and hi is min (48, 8) = 8, so a
                // drag up by 12 moves both by 8 and keeps the interval. A note at 15 gives lo = 0:
                // it may go up but not down.
                lo = std::max (lo, copy.note >= lowestMovedNote ? lowestMovedNote - copy.note : 0);
                hi = std::min (hi, copy.note <= highestMovedNote ? highestMovedNote - copy.note : 0);
            }
            shift = juce::jlimit (lo, hi, here - there);
        }
    }

    // Snapping works on timeline time, hence the layer's offset. Only the held note is snapped and
    // the others take the same shift: if it goes from 1.0 to 1.25, a selected note at 1.3 goes to
    // 1.55.
    const auto p = static_cast<double> (m_timeOffset) + anchor.startSecs;
    auto q = p + dt;
    if (snap)
        q = m_songModel.SnapTimeToSnapping (q, snapping, m_snapTolerance);
    const auto v = q - p;

    switch (m_dragMode)
    {
        case moveDrag:
        {
            m_editor.setMouseCursor (constrain ? juce::MouseCursor::UpDownResizeCursor
                                               : juce::MouseCursor::UpDownLeftRightResizeCursor);
            // Pointer movement within the same row and snap position changes nothing, so the list
            // is not rewritten. The drag starts with both last values at zero, so a first step
            // without any shift is skipped too.
            if (m_dragApplied && v == m_lastDragTime && shift == m_lastDragPitch)
                break;
            const auto compact = layout.compact;
            const auto shiftedStart = static_cast<float> (v);
            rewriteSelectedNotes ([=] (NoteEvent& note, const NoteEvent& saved) {
                // Full rows shift by note number. In the compact layout the shift counts lanes, so
                // the note is mapped to its lane, moved, and mapped back through drumNotes; a note
                // without a lane keeps its number.
                if (! compact)
                    note.note = saved.note + shift;
                else if (const auto lane = LyraxMidiRows::laneOfNote (saved.note); lane >= 0)
                    note.note = LyraxMidiRows::drumNotes[static_cast<size_t> (juce::jlimit (0, 8, lane + shift))];
                else
                    note.note = saved.note;
                note.startSecs = saved.startSecs + shiftedStart;
                // The end follows from the saved length, so a move keeps durations. With no time
                // shift the saved end is taken as it is, because (end - start) + start may round
                // differently and finishDrag would then see a change.
                note.endSecs = v == 0.0 ? saved.endSecs : (saved.endSecs - saved.startSecs) + note.startSecs;
            });
            m_lastDragTime = v;
            m_lastDragPitch = shift;
            m_dragApplied = true;
            m_editor.PlayClickedMidiNote (m_clickedNote->note);
            break;
        }
        case startDrag:
        {
            const auto shiftedStart = static_cast<float> (v);
            rewriteSelectedNotes ([=] (NoteEvent& note, const NoteEvent& saved) {
                note.startSecs = saved.startSecs + shiftedStart;
                // The end is the fixed side here. With the end at 1.0 and the start dragged to
                // 0.98, the length would be 0.02, so the start is set back to 0.95.
                if (note.endSecs - note.startSecs < shortestNote)
                    note.startSecs = note.endSecs - shortestNote;
            });
            break;
        }
        case addDrag:
        case endDrag:
        {
            double e = dt;
            auto minimum = shortestNote;
            if (snap)
            {
                const auto x = static_cast<double> (m_timeOffset) + anchor.endSecs;
                // Here the held note's end is snapped, not its start, and the difference is
                // applied to all the ends. Notes of different lengths thus keep their differences
                // until the minimum takes over.
                e = m_songModel.SnapTimeToSnapping (x + dt, snapping, m_snapTolerance) - x;
                minimum = m_newNoteLength;
            }
            const auto shiftedEnd = static_cast<float> (e);
            rewriteSelectedNotes ([=] (NoteEvent& note, const NoteEvent& saved) {
                note.endSecs = saved.endSecs + shiftedEnd;
                // The start is the fixed side. With a start at 1.0 and a minimum of 0.25, an end
                // dragged to 1.1 becomes 1.25; dragging past the start gives the same result.
                if (note.endSecs - note.startSecs < minimum)
                    note.endSecs = note.startSecs + minimum;
            });
            break;
        }
        case velocityDrag:
        {
            const auto span = std::min (m_editor.getHeight() * velocityDragHeightShare, velocityDragLongest);
            // y grows downwards, so dragging up raises the velocity. In an editor 400 pixels high
            // the span is 180, so 90 pixels up add 0.5. A height of zero gives no change instead
            // of a division by zero.
            const auto d = span > 0.0 ? static_cast<float> ((down.y - event.position.y) / span) : 0.0f;
            const auto& selected = m_selection.get();
            // The change is added to the saved velocity and then limited, so notes that hit 0 or 1
            // regain their differences when the pointer comes back.
            for (size_t k = 0; k < std::min (selected.size(), m_dragCopies.size()); ++k)
                selected[k]->velocity = juce::jlimit (0.0f, 1.0f, m_dragCopies[k].velocity + d);
            break;
        }
        default:
            break;
    }
    noteGestureWrite();
}

// Runs either a note drag or a selection band, depending on whether the press held a note. The
// list is checked before any note pointer is used; on a foreign change the gesture is abandoned
// and the rest of the press is ignored.
bool NoteLayer::defaultMouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown() || ! m_pressActive)
        return false;
    if (! gestureListIntact())
    {
        abandonGesture();
        m_editor.repaint();
        return false;
    }

    if (! m_bandActive && m_clickedNote != nullptr)
    {
        if (! m_dragStarted)
        {
            // The threshold keeps a slightly shaky click from moving notes. The distance is
            // rounded: 2 pixels across and 2 down make 2.83, which counts as 3 and starts the
            // drag.
            if (juce::roundToInt (m_downPosition.getDistanceFrom (event.position)) < dragStartDistance)
                return true;
            m_dragStarted = true;
            // The held note must be in the selection before the copies are taken, as in a Shift
            // press on an unselected note, where the press did not select it.
            AddToSelection (m_clickedNote, false);
            m_dragCopies.clear();
            const auto& selected = m_selection.get();
            if (m_dragMode == addDrag)
            {
                if (! selected.empty())
                {
                    // A single copy limits the drag to one note. Its end is set just behind its
                    // start, so the length follows the distance dragged and not the length the
                    // note was inserted with.
                    m_dragCopies.push_back (*selected.front());
                    m_dragCopies.back().endSecs = m_dragCopies.back().startSecs + addedNoteSeedLength;
                }
            }
            else
            {
                m_dragCopies.reserve (selected.size());
                for (const auto* note : selected)
                    m_dragCopies.push_back (*note);
            }
            const auto found = std::find (selected.begin(), selected.end(), m_clickedNote);
            m_dragAnchorIndex = found == selected.end() ? -1 : static_cast<int> (found - selected.begin());
            if (m_dragAnchorIndex < 0 || static_cast<size_t> (m_dragAnchorIndex) >= m_dragCopies.size())
            {
                // The held note is not selectable (a hidden lane): no drag.
                m_dragAnchorIndex = -1;
                m_dragStarted = false;
                m_dragCopies.clear();
                return false;
            }
            m_lastDragTime = 0.0;
            m_lastDragPitch = 0;
            // Together with the two zeros this states that the shift now in the list is zero,
            // which is what the check for an unchanged move in applyDrag compares with.
            m_dragApplied = true;
        }
        applyDrag (event);
        m_editor.repaint();
    }

    if (m_dragStarted || m_dragMode == addDrag)
        return true;
    // A press that holds a note never turns into a band, even when its drag could not start.
    if (m_clickedNote != nullptr)
        return false;

    if (! m_bandActive)
    {
        if (event.mods.isCtrlDown() || event.mods.isAltDown()
            || juce::roundToInt (m_downPosition.getDistanceFrom (event.position)) < dragStartDistance)
            return true;
        m_bandActive = true;
    }
    // The old band is repainted along with the new one, or a shrinking band would leave traces.
    // The margin of two pixels covers its outline.
    const auto old = m_selectionBand;
    m_selectionBand = juce::Rectangle<int> (rounded (m_downPosition), rounded (event.position));
    m_editor.repaint (old.getUnion (m_selectionBand).expanded (2).getIntersection (m_editor.getLocalBounds()));
    return true;
}

//==============================================================================
void NoteLayer::selectNotesInBand()
{
    // Turns the band's pixels into a row range and a time range, collects the notes inside under
    // the list's lock, and changes the selection only after the lock is released.
    const auto band = m_selectionBand;
    const auto layout = getRowLayout();
    int lowNote, highNote, lowLane = 0, highLane = -1;
    if (layout.compact)
    {
        lowLane = m_editor.GetDisplayRowAtY (static_cast<float> (band.getY()));
        highLane = m_editor.GetDisplayRowAtY (static_cast<float> (band.getBottom()));
        // An empty note range; in the compact layout only the lane range counts.
        lowNote = 0;
        highNote = -1;
    }
    else
    {
        // Higher notes lie further up, so the band's bottom edge gives the lowest note and its top
        // edge the highest.
        lowNote = m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (static_cast<float> (band.getBottom())));
        highNote = m_editor.GetMidiNoteForDisplayRow (m_editor.GetDisplayRowAtY (static_cast<float> (band.getY())));
    }
    const auto rowInside = [&] (int note) {
        if (layout.compact)
        {
            const auto lane = LyraxMidiRows::laneOfNote (note);
            return lane >= 0 && lane >= lowLane && lane <= highLane;
        }
        return note >= lowNote && note <= highNote;
    };

    // Note times are relative to the layer's offset, so the offset is taken off the band's times.
    const auto l = m_editor.xToTime (static_cast<float> (band.getX())) - m_timeOffset;
    const auto m = m_editor.xToTime (static_cast<float> (band.getRight())) - m_timeOffset;

    std::vector<NoteEvent*> found;
    {
        const std::lock_guard<NoteEventList> lock (*m_notes);
        const auto& events = m_notes->events;
        if (m_isDrumLayer)
        {
            // A drum hit counts only by its start. As the list is sorted by start, the search
            // jumps to the first hit in the band and stops at the first one behind it.
            auto it = std::partition_point (events.begin(), events.end(),
                                            [l] (const std::unique_ptr<NoteEvent>& e) { return e->startSecs < l; });
            for (; it != events.end() && (*it)->startSecs <= m; ++it)
                if (rowInside ((*it)->note))
                    found.push_back (it->get());
        }
        else
        {
            for (const auto& e : events)
            {
                const double start = e->startSecs, end = e->endSecs;
                // A pitched note counts when any part of it lies in the band. For a band from 2 to
                // 3 seconds, a note from 1 to 2.5 meets it by its end and one from 1 to 5 by
                // spanning it. Early notes can reach in, so the whole list is walked.
                const auto meets = (start >= l && start <= m) || (end >= l && end <= m) || (start < l && end > m);
                if (meets && rowInside (e->note))
                    found.push_back (e.get());
            }
        }
    }
    // The list's order is the selection's order.
    std::stable_sort (found.begin(), found.end(), Selection::_compareSortedVals);

    // The modifiers of the press decide, not those at the release: with Shift the band adds to the
    // selection, otherwise it replaces it.
    if ((m_downMods & juce::ModifierKeys::shiftModifier) == 0)
        m_selection.clear();
    for (auto* note : found)
        AddToSelection (note, false);
    m_editor.getCommandManager().commandStatusChanged();
}

// The position is rounded to a whole pixel before it is turned into time. Snapping uses the same
// grid and tolerance as the note drags.
void NoteLayer::requestPlayPositionAt (float x, bool snap)
{
    auto t = m_editor.xToTime (static_cast<float> (juce::roundToInt (x)));
    if (snap)
        t = m_songModel.SnapTimeToSnapping (t, resolvedSnapping(), m_snapTolerance);
    m_editor.getPlayHeadState().JumpPlayheadToTime (t);
}

// Settles what the press became: a click on a note changes the selection, a band selects, a drag
// is recorded, and a click on empty ground moves the playhead.
bool NoteLayer::defaultMouseUp (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown() || ! m_pressActive)
        return false;
    if (! gestureListIntact())
    {
        abandonGesture();
        m_editor.repaint();
        return true;
    }

    const auto shiftAtPress = (m_downMods & juce::ModifierKeys::shiftModifier) != 0;

    if (! m_bandActive && ! m_dragStarted && m_clickedNote != nullptr)
    {
        if (shiftAtPress)
        {
            // A Shift click toggles the note, going by its state before the press.
            if (m_clickedWasSelected)
                RemoveFromSelection (m_clickedNote, true);
            else
                AddToSelection (m_clickedNote, true);
        }
        else
        {
            EnsureSingleNoteSelection (m_clickedNote);
        }
    }

    if (m_bandActive)
    {
        // One more drag step brings the band to the release position before the notes are
        // collected.
        mouseDrag (event);
        selectNotesInBand();
        m_bandActive = false;
        m_editor.repaint (m_selectionBand.expanded (2).getIntersection (m_editor.getLocalBounds()));
        m_selectionBand = {};
    }
    else if (m_dragStarted && m_clickedNote != nullptr)
    {
        finishDrag (false);
        endGestureState();
        // The document is marked dirty only if the list's stamp differs from the last one seen.
        // The new stamp is stored first, so the same change is not reported again here.
        if (m_notes != nullptr && m_notes->lastChangeMs.load() != m_seenChangeStamp)
        {
            m_seenChangeStamp = m_notes->lastChangeMs.load();
            m_editor.SetDocAsDirty();
        }
        m_gestureList.reset();
        return true;
    }
    else if (m_clickedNote == nullptr)
    {
        requestPlayPositionAt (m_downPosition.x, ! shiftAtPress);
    }

    endGestureState();
    m_gestureList.reset();
    return true;
}

//==============================================================================
void NoteLayer::finishDrag (bool cancel)
{
    // Puts the dragged notes back to their saved values and, unless cancelled, repeats the change
    // through undo actions. The way back is needed because the undo manager performs an action at
    // once, and the action should start from the state before the drag.
    if (! cancel)
    {
        static const char* const names[] { "", "Add Note", "Move Note", "Adjust Note Start", "Adjust Note End",
                                           "Adjust Note Volume" };
        // An inserted note keeps the name "Add Note" even on a drum layer, where the mode has
        // become moveDrag. With three notes selected, a move is called "Move Notes".
        juce::String transactionName = m_insertedByClick ? "Add Note"
                                              : names[m_dragMode >= addDrag && m_dragMode <= velocityDrag ? m_dragMode : 0];
        if (m_selection.size() > 1)
            transactionName << "s";
        m_undoManager.setCurrentTransactionName (transactionName);
    }

    const auto& selected = m_selection.get();
    const auto count = std::min (selected.size(), m_dragCopies.size());

    if (m_dragMode != velocityDrag && m_notes != nullptr)
    {
        if (count >= bulkMoveCount)
        {
            std::vector<MoveNoteEventsAction::State> states;
            {
                const std::lock_guard<NoteEventList> lock (*m_notes);
                for (size_t k = 0; k < count; ++k)
                {
                    auto& note = *selected[k];
                    // Notes that ended where they began produce no action, so a drag out and back
                    // records no moves.
                    if (sameTimesAndNote (note, m_dragCopies[k]))
                        continue;
                    // The dragged values are noted before the saved ones overwrite them, since the
                    // action needs them to move the note again.
                    states.push_back ({ &note, note.startSecs, note.endSecs, note.note });
                    copyDragValues (m_dragCopies[k], note);
                }
                if (! states.empty())
                    m_notes->SortNoLock();
            }
            // Performed after the lock's scope has ended, with one action for the whole group. The
            // undo manager takes ownership of the action.
            if (! cancel && ! states.empty())
                m_undoManager.perform (new MoveNoteEventsAction (*this, m_notes, std::move (states)));
        }
        else
        {
            for (size_t k = 0; k < count; ++k)
            {
                auto* note = selected[k];
                if (sameTimesAndNote (*note, m_dragCopies[k]))
                    continue;
                auto held = m_notes->RemoveAndReturn (note);
                // A note that is no longer in the list is passed over and gets no action.
                if (held == nullptr)
                    continue;
                const auto start = held->startSecs, end = held->endSecs;
                const auto number = held->note;
                copyDragValues (m_dragCopies[k], *held);
                m_notes->Insert (std::move (held));
                if (! cancel)
                    m_undoManager.perform (new MoveNoteEventAction (*this, m_notes, note, start, end, number));
            }
        }
    }
    else
    {
        for (size_t k = 0; k < count; ++k)
        {
            auto* note = selected[k];
            const auto velocity = note->velocity;
            // Velocity has its own branch because the note keeps its place in the list: only the
            // value is put back and then changed again by the action.
            if (velocity == m_dragCopies[k].velocity)
                continue;
            note->velocity = m_dragCopies[k].velocity;
            if (! cancel)
                m_undoManager.perform (new ChangeNoteEventParam (m_notes, note, ChangeNoteEventParam::velocityKind, velocity));
        }
    }

    // Sorting the selection has to wait until here, since its order ties the notes to their copies
    // during the drag.
    if (! cancel)
        m_selection.Resort();
    m_dragApplied = false;
    noteGestureWrite();
    m_editor.repaint();
}

//==============================================================================
bool NoteLayer::defaultKeyPressed (const juce::KeyPress& key)
{
    // Escape is handled first because it has to work during a drag, when the editing keys below
    // are held back.
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    if (code == juce::KeyPress::escapeKey)
    {
        if (m_bandActive)
        {
            m_editor.repaint (m_selectionBand.expanded (2).getIntersection (m_editor.getLocalBounds()));
            m_bandActive = false;
            m_selectionBand = {};
            m_editor.setMouseCursor (juce::MouseCursor::NormalCursor);
        }
        else if (m_dragStarted && m_pressActive)
        {
            // With the list unchanged, finishDrag can put the notes back by pointer. After a
            // foreign change, abandonGesture first checks which of them still exist.
            if (gestureListIntact())
                finishDrag (true);
            else
                abandonGesture();
        }
    }

    // No editing keys during a drag: deleting or reselecting notes would break the pairing of
    // selection and copies. After Escape has cancelled a drag this still holds until the button is
    // released.
    if (m_dragStarted)
        return false;

    const auto plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && plain)
    {
        m_undoManager.beginNewTransaction();
        deleteSelectionUndoable();
        return true;
    }
    if (mods.isCtrlDown() && ! mods.isShiftDown() && ! mods.isAltDown() && (code == 'D' || code == 'd'))
    {
        m_undoManager.beginNewTransaction();
        deleteSelectionUndoable();
        return true;
    }
    if (mods.isCtrlDown() && mods.isShiftDown())
    {
        if (code == juce::KeyPress::rightKey)
        {
            // Steps from the last selected note going forward, and from the first one going back.
            // The key counts as handled even when nothing is selected.
            if (! m_selection.empty())
                selectNextNote (m_selection.get().back());
            return true;
        }
        if (code == juce::KeyPress::leftKey)
        {
            if (! m_selection.empty())
                selectPrevNote (m_selection.get().front());
            return true;
        }
    }
    return false;
}

// Selects the next visible note and wraps round to the start of the list. A note that is not found
// also leads to the first visible one. The choice is made under the lock, the selection changed
// after it.
void NoteLayer::selectNextNote (const NoteEvent* note)
{
    if (m_notes == nullptr || note == nullptr)
        return;
    NoteEvent* next = nullptr;
    {
        const std::lock_guard<NoteEventList> lock (*m_notes);
        const auto& events = m_notes->events;
        const auto position = findInList (note);
        auto from = position == events.end() ? events.end() : position + 1;
        for (auto it = from; it != events.end() && next == nullptr; ++it)
            if (! isNoteHidden (it->get()))
                next = it->get();
        // Past the end: the first visible note of the list.
        for (auto it = events.begin(); it != events.end() && next == nullptr; ++it)
            if (! isNoteHidden (it->get()))
                next = it->get();
    }
    AddToSelection (next, true);
}

void NoteLayer::selectPrevNote (const NoteEvent* note)
{
    if (m_notes == nullptr || note == nullptr)
        return;
    NoteEvent* previous = nullptr;
    {
        const std::lock_guard<NoteEventList> lock (*m_notes);
        const auto& events = m_notes->events;
        const auto position = findInList (note);
        if (position == events.end())
        {
            for (auto it = events.begin(); it != events.end() && previous == nullptr; ++it)
                if (! isNoteHidden (it->get()))
                    previous = it->get();
        }
        else
        {
            // Walks back from the note, decrementing before each look because begin() itself is
            // still a candidate. Unlike selectNextNote it does not wrap round at the start.
            for (auto it = position; it != events.begin() && previous == nullptr;)
            {
                --it;
                if (! isNoteHidden (it->get()))
                    previous = it->get();
            }
        }
    }
    AddToSelection (previous, true);
}

// Finds a note by binary search, which needs a list sorted by Selection's order. The caller must
// hold the list's lock, and m_notes and note must not be null, as both are followed.
NoteEventList::Events::const_iterator NoteLayer::findInList (const NoteEvent* note) const
{
    const auto& events = m_notes->events;
    auto it = std::lower_bound (events.begin(), events.end(), note,
                                [] (const std::unique_ptr<NoteEvent>& e, const NoteEvent* n) {
                                    return Selection::_compareSortedVals (e.get(), n);
                                });
    // Several notes may share a start time, so the search goes on by address among those equal to
    // it and gives up at the first later start.
    for (; it != events.end() && (*it)->startSecs == note->startSecs; ++it)
        if (it->get() == note)
            return it;
    return events.end();
}

//==============================================================================
void NoteLayer::drawHeldVelocityLabel (juce::Graphics& g, const NoteEvent& note, float x0, float yc, float s)
{
    // Drawn only for the held note while a velocity drag is running; the other notes that change
    // with it get no label.
    if (&note != m_clickedNote || ! m_dragStarted || m_dragMode != velocityDrag)
        return;

    constexpr float labelWidth = 38.0f, labelHeight = 18.0f, gap = 4.0f;
    const auto width = static_cast<float> (m_editor.getWidth());
    const auto height = static_cast<float> (m_editor.getHeight());
    // Right of the marker, or left of it where the right side would leave the editor.
    const auto x = x0 + s + labelWidth + gap > width ? x0 - labelWidth - gap - s : x0 + s + gap;
    // Keeps the label inside the editor at the top and bottom. The inner max keeps the range valid
    // when the editor is lower than the label.
    const auto y = juce::jlimit (0.0f, std::max (0.0f, height - labelHeight), yc - labelHeight * 0.5f);
    const juce::Rectangle<float> label (x, y, labelWidth, labelHeight);

    // The cast picks the overload that takes alpha from 0 to 255; 0xcc is 80 percent.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xcc)));
    g.fillRoundedRectangle (label, 3.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f));
    // Shown on the MIDI scale from 0 to 127, so a velocity of 0.8 gives 101.6 and reads 102.
    g.drawText (juce::String (juce::roundToInt (juce::jlimit (0.0f, 1.0f, note.velocity) * 127.0f)), label,
                juce::Justification::centred, false);
}
