#pragma once

#include "analysis/APitchActivationsToNotes.h"
#include "analysis/ViewableLayer.h"
#include "model/core/Block2d.h"
#include "model/core/NoteEventList.h"
#include "model/timeline/SnappingValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IMouseTool;
class NoteEditor;
class NoteEditorCanvas;
class PitchModel;
class SongDataModel;

/** The notes of one clip as the note editor shows them: a ViewableLayer without an
    image that holds the clip's NoteEventList (shared with the clip's analysis results,
    so every edit changes the stored results), the user's selection, the decoder whose
    settings the track's parameters change, and the drawing style made from the clip's
    colour.

    Not a component: the NoteEditor owns its layers through std::shared_ptr, places
    them on its axes, paints them and hit-tests them. Message thread only; the note
    list is shared with the audio thread's players and is read here under its spin
    lock where a whole pass over it is made.
*/
class NoteLayer : public ViewableLayer
{
public:
    // The undoable changes of the note list (NoteLayerActions.h).
    class ChangeNoteEventParam;
    class MoveNoteEventAction;
    class MoveNoteEventsAction;
    class AddNoteEventAction;
    class RemoveNoteEventAction;

    /** Where a note sits in the list's order: its start, note number and end. */
    struct NotePlace
    {
        float start = 0.0f;
        int note = 0;
        float end = 0.0f;

        static NotePlace of (const NoteEvent& event) noexcept { return { event.startSecs, event.note, event.endSecs }; }
    };

    /** The selected notes, kept sorted: start ascending, then note ascending, then end
        descending. Holds each note once; the notes belong to the layer's list. */
    class Selection
    {
    public:
        /** Whether a goes before b in the selection's order. */
        static bool _compareSortedVals (const NoteEvent* a, const NoteEvent* b);

        /** Puts the note at its place; false when it is there already. */
        bool Insert (NoteEvent* note);
        /** Takes the note out; false when it was not there. */
        bool Remove (const NoteEvent* note);
        bool Contains (const NoteEvent* note) const;
        /** Sorts again after notes changed their times. */
        void Resort();
        /** The position of a note, or -1 when it is not selected. */
        int indexOf (const NoteEvent* note) const;
        /** Moves the note at `index`, whose values changed, to its place. */
        void Replace (int index);
        /** Takes out every note the predicate holds for; true when any went. */
        template <typename Predicate>
        bool removeIf (Predicate predicate)
        {
            const auto first = std::remove_if (notes.begin(), notes.end(), predicate);
            const auto any = first != notes.end();
            notes.erase (first, notes.end());
            return any;
        }
        void clear()
        {
            notes.clear();
            unordered = false;
        }
        bool empty() const noexcept { return notes.empty(); }
        size_t size() const noexcept { return notes.size(); }
        const std::vector<NoteEvent*>& get() const noexcept { return notes; }

    private:
        std::vector<NoteEvent*>::const_iterator find (const NoteEvent* note) const;

        std::vector<NoteEvent*> notes;
        bool unordered = false; ///< a note whose times do not compare (not a number) was added
    };

    /** Where notes lie vertically in the current view. */
    struct RowLayout
    {
        bool compact = false;        ///< the compact drum lanes are in force for this layer
        double rowUnits = 9.0;       ///< height of one row in editor units: 9, or 88 when compact
        float rowHeight = 0.0f;      ///< height of one row in pixels; 0 when nothing is visible
        float markerHalfSize = 0.0f; ///< half the row height, at most 22 pixels when compact
    };

    /** @param trackIndexText  the track's index in decimal
        @param decoder         the decoder of the clip's activations (may be empty) */
    NoteLayer (const juce::String& layerName, juce::Colour colour, SongDataModel& songModel, NoteEditor& editor,
               PitchModel& pitchModel, juce::UndoManager& undoManager, const juce::String& trackIndexText,
               std::shared_ptr<APitchActivationsToNotes> decoder);
    ~NoteLayer() override;

    //==============================================================================
    // ViewableLayer

    /** Stores the colour, darkened a little when it is very bright, and derives the
        selection and highlight colours from it. */
    void SetBaseColor (juce::Colour colour) override;

    /** Changes one field of the decoder's settings: 1 the sensitivity, 2 the frame
        threshold, 3 the shortest note in milliseconds, 5 the reserved value, 7 the
        pitch-bend switch. True only when the field changed. */
    bool ModifyParameter (int kind, float value, const std::string& text, bool flag) override;

    void SetStartEndTime (double start, double end) override;
    void SetSubsectionStartEndTime (double start, double end) override;
    /** The clip moved: new window, the selection cleared. */
    void ChangeStartEndTime (double start, double end) override;
    /** The clip's shown part changed: new window, the selection cleared. */
    void ChangeSubsectionStartEndTime (double start, double end) override;

    //==============================================================================
    // Notes and selection

    void SetActivationToNotesAlgo (std::shared_ptr<APitchActivationsToNotes> decoder);
    std::shared_ptr<APitchActivationsToNotes> GetActivationToNotesAlgo() const { return m_decoder; }

    /** Takes a new note list (may be empty): clears the selection and the whole undo
        history, and sets the snap tolerance for the song's sixteenth note. */
    void SetNoteEvents (std::shared_ptr<NoteEventList> notes);
    std::shared_ptr<NoteEventList> GetNoteEvents() const { return m_notes; }

    /** Copies the named activation matrices (the pointers, not the values) into the
        layer and hands them to the decoder. */
    void SetActivations (const std::map<std::string, std::shared_ptr<Block2d<float>>>& activations);

    void ClearSelection();
    void AddToSelection (NoteEvent* note, bool notify);
    void RemoveFromSelection (NoteEvent* note, bool notify);
    void EnsureSingleNoteSelection (NoteEvent* note);
    void selectAll();
    void DeselectHiddenNotes();
    const Selection& GetSelection() const noexcept { return m_selection; }

    /** Drops from the selection and the clicked note every note that is no longer in the
        list (another window on the same document may have removed it). Cheap while the
        list has not changed since the last call. */
    void dropVanishedNotes();

    //==============================================================================
    // Undoable edits (NoteLayerActions.cpp): every lasting change of the list goes
    // through the actions, on the editor's undo manager, in the current transaction.

    /** Adds a copy of the note and marks the document; returns the index at which it
        landed, or -1 when there is no list. */
    int insertNoteEventUndoable (const NoteEvent& note);
    /** Removes a note of the list; it is put back selected on undo when `wasSelected` or
        when it is selected now. A note that is not in the list is left alone. */
    void deleteNoteEventUndoable (NoteEvent* note, bool wasSelected);
    /** Names the current transaction "Delete Note(s)", deletes every selected note,
        clears the selection and marks the document. */
    void deleteSelectionUndoable();
    /** Adds a note of the row under `position` at its time (snapped when `snap`), makes it
        the only selected note and the clicked note, and names the transaction "Add Note". */
    void InsertNoteAtTime (juce::Point<float> position, bool snap);

    /** While an undo or redo runs: selects a note put back when it was selected. */
    void RestoreSelectionIfNeeded (NoteEvent* note, bool wasSelected);
    /** While an undo or redo runs: re-places the selected note that was at `selectedIndex`
        of the selection before its values changed (-1: it was not selected). */
    void ResortSelectionIfNeeded (int selectedIndex);
    /** While an undo or redo runs: sorts the whole selection again. */
    void ResortSelectionIfNeeded();

    /** The snapping value in force: the song's, with 1 and 6 read as a sixteenth. */
    SnappingValue resolvedSnapping() const;

    //==============================================================================
    // Commands (NoteLayerCommands.cpp): the note commands and the standard editing
    // commands, on the selection; each forms one named undo step.

    /** Fills the info of a command of the layer; other ids leave it as it was. */
    void GetCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);
    /** Runs a command of the layer: true also when it found nothing to do; false for the
        ids a drum layer refuses and for ids that are not the layer's. */
    bool Perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation);
    void QuantizeSelection (bool starts, bool durations, SnappingValue snapping);
    /** Splits the first selected note at a point in editor pixels; (0, 0) stands for the
        position of the last press. */
    void SplitSelectedNote (juce::Point<float> point);
    /** Undoes or redoes on the editor's undo manager, the selection following. */
    void undoOrRedo (bool undo);
    /** The context menu's answer. The layer is held weakly: the menu may be answered after
        the layer went, and then nothing happens. */
    static void popupItemChosen (int result, std::weak_ptr<ViewableLayer> layer);

    /** Whether the compact lanes are in force for this layer and the note has no lane. */
    bool isNoteHidden (const NoteEvent* note) const;
    /** Whether the compact drum lanes are in force for this layer. */
    bool isCompactLayout() const;

    //==============================================================================
    // Geometry and drawing

    RowLayout getRowLayout() const;

    /** The note under a point in editor pixels, or null: the selection first, then the
        list; among candidates the latest start wins. */
    NoteEvent* hitDetectPoint (juce::Point<float> position) const;

    /** Draws one note of this layer. @param noteOffset  added to the note number to
        choose the row; @param inactive  the layer is not the editor's editing layer;
        @param canvas  when given, `g` draws onto it and drum markers made of small
        images are queued on it to be blended directly; whatever goes through `g`
        draws the queued markers first. */
    void drawNoteEvent (juce::Graphics& g, const NoteEvent& note, const RowLayout& layout, int noteOffset,
                        const juce::PathStrokeType& stroke, bool selected, bool inactive,
                        NoteEditorCanvas* canvas = nullptr);

    /** Reads the look and feel's velocity colours again; the editor calls it before it
        draws the layer's notes. */
    void refreshVelocityColours();

    /** The marker drawn for an outlined drum hit, rebuilt when the hit size changed. */
    void updateMarkerPathCache (float hitSize);

    /** A note's start and end on the timeline (clip time plus the layer's offset). */
    double toTimelineTime (float clipSeconds) const noexcept { return static_cast<double> (clipSeconds + m_timeOffset); }
    float getTimeOffset() const noexcept { return m_timeOffset; }

    /** The top of a note's row in editor units; false when it has no row (no lane in the
        compact layout). */
    static bool rowTopUnits (int note, const RowLayout& layout, double& top);

    juce::Colour getSelectedColour() const noexcept { return m_selectedColour; }
    juce::Colour getHighlightColour() const noexcept { return m_highlightColour; }

    /** The tool the editor gave the layer: 0 smart, 1 split, 2 delete; it becomes the
        tool that receives the mouse and keys. */
    void SetToolId (int toolId);
    int GetToolId() const noexcept { return m_toolId; }

    //==============================================================================
    // Mouse and keyboard editing (NoteLayerMouse.cpp). The editor hands its editing
    // layer the events of its presses, moves and keys; each goes to the current tool,
    // which may leave it to the default handling. Positions are editor pixels.

    bool mouseMove (const juce::MouseEvent& event);
    bool mouseDown (const juce::MouseEvent& event);
    bool mouseDrag (const juce::MouseEvent& event);
    bool mouseUp (const juce::MouseEvent& event);
    bool keyPressed (const juce::KeyPress& key);

    /** Hover: the cursor for what a press here would do. */
    bool defaultMouseMove (const juce::MouseEvent& event);
    /** A right press opens the context menu; a left press picks the note and drag mode. */
    bool defaultMouseDown (const juce::MouseEvent& event);
    /** Moves, resizes or changes the velocity of the selected notes, or draws the band. */
    bool defaultMouseDrag (const juce::MouseEvent& event);
    /** Records the drag, selects the band's notes, or asks the host to move its play position. */
    bool defaultMouseUp (const juce::MouseEvent& event);
    /** Escape, Delete and Backspace, Ctrl+D, and Ctrl+Shift with the arrows. */
    bool defaultKeyPressed (const juce::KeyPress& key);

    /** Puts the dragged notes back where the drag found them and, unless `cancel`,
        records the drag as one undo step going straight to where they were. */
    void finishDrag (bool cancel);

    /** Ends the current press without recording anything: the dragged notes still in the
        list go back to where the drag found them, and no pointer of the gesture is kept.
        Used when the list is replaced or changed elsewhere mid-gesture and when the
        layer goes. */
    void abandonGesture();

    /** The context menu of a right press: the tools, the note commands and the clipboard
        while edits are allowed, compact lanes on a drum layer, and "Restore previous Zoom". */
    juce::PopupMenu buildContextMenu();
    /** The context menu's item that goes back to the editor's last zoom. */
    static constexpr int restorePreviousZoomItem = 10;

    /** Adds the first visible note after `note` (in list order) to the selection. */
    void selectNextNote (const NoteEvent* note);
    /** Adds the last visible note before `note` to the selection. */
    void selectPrevNote (const NoteEvent* note);

    /** Edge zone of a pitched note under x: 3 the start zone, 4 the end zone, 2 the body. */
    int dragModeForPitchedNoteAt (const NoteEvent& note, float x) const;

    /** A cursor drawn from SVG text into 24 × 24 pixels (scaled to fit, centred); the
        default cursor when the text gives no drawing. */
    static juce::MouseCursor createMouseCursorFromSvg (const juce::String& svgText, int hotspotX, int hotspotY);
    /** The 24 × 24 image of such a cursor; invalid when the text gives no drawing. */
    static juce::Image drawSvgCursorImage (const juce::String& svgText);
    /** The drawings of the split and delete cursors. */
    static const char* const splitCursorSvg;
    static const char* const deleteCursorSvg;

    IMouseTool* getCurrentTool() const noexcept { return m_currentTool; }
    const juce::MouseCursor& getPencilCursor() const noexcept { return m_pencilCursor; }
    const juce::MouseCursor& getSplitCursor() const noexcept { return m_splitCursor; }
    const juce::MouseCursor& getDeleteCursor() const noexcept { return m_deleteCursor; }
    /** Whether a left press of this layer waits for its release. */
    bool isPressActive() const noexcept { return m_pressActive; }

    //==============================================================================
    SongDataModel& m_songModel;
    NoteEditor& m_editor;
    PitchModel& m_pitchModel;
    juce::UndoManager& m_undoManager;
    float m_timeOffset = 0.0f;
    bool m_isEditing = false;
    bool m_isDrumLayer = false;
    Selection m_selection;
    juce::String m_trackIndexText;
    bool m_drawFilled = true;
    juce::Colour m_selectedColour;
    juce::Colour m_highlightColour;
    float m_newNoteVelocity = 0.75f;
    double m_snapTolerance = 0.01;
    float m_newNoteLength = 0.05f;

    // The state of an editing gesture, for the layer's mouse and keyboard editing.
    int m_dragMode = 0;
    NoteEvent* m_clickedNote = nullptr;
    int m_downMods = 0;
    juce::Rectangle<int> m_selectionBand;
    juce::Point<float> m_downPosition;
    std::vector<NoteEvent> m_dragCopies;
    int m_dragAnchorIndex = -1;
    double m_lastDragTime = 0.0;
    int m_lastDragPitch = 0;
    bool m_dragApplied = false;
    bool m_clickedWasSelected = false;
    bool m_insertedByClick = false;
    bool m_dragStarted = false;
    bool m_bandActive = false;
    bool m_inUndoRedo = false;
    uint32_t m_seenChangeStamp = 0;
    uint32_t m_checkedChangeStamp = 0; ///< the list's stamp when the selection was last checked against it
    int m_toolId = 0;

    juce::Path m_markerPath;
    juce::Path m_markerPathCache;
    float m_markerCacheSize = -1.0f;
    std::shared_ptr<NoteEventList> m_notes;
    std::map<std::string, std::shared_ptr<Block2d<float>>> m_activations;
    std::shared_ptr<APitchActivationsToNotes> m_decoder;

    /** The marker sprites by colour and fill, for the marker size they were made at. */
    std::map<std::pair<juce::uint32, bool>, juce::Image> m_markerSprites;
    float m_markerSpriteSize = -1.0f;
    juce::Colour m_velocityLowColour, m_velocityHighColour;

    std::unique_ptr<IMouseTool> m_smartTool, m_splitTool, m_deleteTool;
    IMouseTool* m_currentTool = nullptr;
    juce::MouseCursor m_pencilCursor, m_splitCursor, m_deleteCursor;

private:
    void moveNoteUndoable (NoteEvent* note, float start, float end);
    /** Tells the editor the document changed when the list changed since last seen. */
    void markDocumentIfChanged();
    void joinSelectedNotes();
    void removeOverlap (bool perRow);
    void makeLegato();
    void setFixedLength();
    void chordifySelectedNotes();
    void pasteClipboard();
    /** Whether the list the press began on is still the layer's, unchanged by anyone
        but this gesture. */
    bool gestureListIntact() const;
    void noteGestureWrite();
    void endGestureState();
    /** Writes the drag's values into the selected notes: with many notes under the
        lock and one sort, else each taken out and put back. */
    template <typename Change>
    void rewriteSelectedNotes (Change&& change);
    void applyDrag (const juce::MouseEvent& event);
    void selectNotesInBand();
    void requestPlayPositionAt (float x, bool snap);
    void showContextMenu();
    void makeToolsAndCursors();
    /** The note's place in the list by binary search; the end when it is not there. */
    NoteEventList::Events::const_iterator findInList (const NoteEvent* note) const;

    // The press a gesture began with: its list (to notice a replaced list) and the
    // list's change stamp after this gesture's own last write (to notice others).
    bool m_pressActive = false;
    std::weak_ptr<NoteEventList> m_gestureList;
    uint32_t m_gestureStamp = 0;

    /** A drum marker drawn once into a small image, for the many markers of one colour
        that a paint at pixel scale 1 draws. */
    const juce::Image& markerSprite (float s, juce::Colour colour, bool filled);

    void notifySelectionChanged();
    void drawDrumMarker (juce::Graphics& g, const NoteEvent& note, float x0, float yc, float s, bool filled,
                         bool selected, bool editing, juce::Colour fill, juce::Colour outline, NoteEditorCanvas* canvas);
    /** The velocity of the hit a velocity drag holds, in a box beside its marker. */
    void drawHeldVelocityLabel (juce::Graphics& g, const NoteEvent& note, float x0, float yc, float s);
    void drawPitchedNote (juce::Graphics& g, const NoteEvent& note, juce::Rectangle<float> box, double rowTop,
                          const juce::PathStrokeType& stroke, bool filled, bool selected, bool editing,
                          bool velocityMode, juce::Colour fill, juce::Colour outline);
    void drawPitchContour (juce::Graphics& g, const NoteEvent& note, juce::Rectangle<float> box, double rowTop,
                           const juce::PathStrokeType& stroke, bool filled);
    juce::Colour getVelocityColour (float velocity) const;

    JUCE_DECLARE_NON_COPYABLE (NoteLayer)
};
