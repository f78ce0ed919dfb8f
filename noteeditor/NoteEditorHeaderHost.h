#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppSettings;

/** What the note editor header and its keyboard and drum-lane column ask of the note
    editor beside them: the edited track and its export, the row layout they line up
    with, the hovered drum row, auditioning and selecting a row's notes, and the wheel.

    The note editor implements it; the names are the note editor's own. Message thread
    only.
*/
class NoteEditorHeaderHost
{
public:
    virtual ~NoteEditorHeaderHost() = default;

    //==============================================================================
    // The edited track and its export

    /** The name of the edited track, as the model names it; empty when none. */
    virtual const juce::String& getEditingTrack() const = 0;

    /** True in the ARA editor view, false in the editor without ARA. */
    virtual bool isAraMode() const = 0;

    /** The document's settings: the selected drum mapping and the last MIDI folder. */
    virtual AppSettings& getAppSettings() = 0;

    /** Exports the edited track to `file`. Fails, leaving any file there as it was, when
        nothing was written; the failure names the file and the reason. */
    virtual juce::Result SaveMidiInTrack (juce::File file) = 0;

    //==============================================================================
    // Rows: 88 rows of 9 units from note 108 down, or 9 drum rows of 88 units, on a
    // vertical axis of 792 units

    virtual bool IsDrumEditingContext() const = 0;
    virtual bool IsCompactDrumRows() const = 0;
    virtual void SetCompactDrumRows (bool on) = 0;

    /** The height of one row in pixels; 0 when the visible range is empty. */
    virtual float getHeightOfNoteRow() = 0;

    /** The MIDI note of a display row; -99 for a row that does not exist. */
    virtual int GetMidiNoteForDisplayRow (int row) const = 0;

    /** The display row at y (pixels of the note editor), limited to the rows. */
    virtual int GetDisplayRowAtY (float y) const = 0;

    /** y (pixels) of a vertical unit; 0 when the visible range is empty. */
    virtual float unitToY (double unit) const = 0;

    /** The vertical unit at y; 0 when the note area has no height. */
    virtual double yToUnit (float y) const = 0;

    /** The end of the whole vertical range, in units. */
    virtual double getTotalVerticalEnd() const = 0;

    //==============================================================================
    // The hovered drum row, clicks and the wheel

    /** Keeps the drum row at y hovered (−1 clears it); repaints the column when it changes. */
    virtual void SetHoveredDrumRow (int y) = 0;

    /** The hovered drum row, −1 when none. */
    virtual int getHoveredDrumRow() const = 0;

    /** A mouse-down in the editor or its column: makes this editor the active one. */
    virtual void NotifyEditorMouseDown() = 0;

    /** Adds every note of `midiNote` in the editing layer to its selection, when there is
        a layer being edited; when a note was newly selected, repaints the editor and
        updates the command states. Returns whether one was. */
    virtual bool SelectNotesOfRow (int midiNote) = 0;

    /** The editor's own wheel handling (zoom and scroll). */
    virtual void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) = 0;
};
