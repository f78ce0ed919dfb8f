#pragma once

#include "editor/NoteEditorInterface.h"
#include "editor/NoteEditorListener.h"
#include "model/core/AAudioToPitch.h"
#include "model/timeline/SongDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppSettings;
class NoteEventList;
class PitchModel;
class PlayHeadState;
class ViewModel;

/** The note editor as the ARA workspace and its editor view use it: which track it shows
    and opens, its layers by name (track "|" clip ID ":" kind), their visibility, the
    editing layer, and the vertical range of its note axis.

    The note editor implements it; the workspace owns it as one of its children. Message
    thread only.
*/
class WorkspaceNoteEditor : public juce::Component,
                            public NoteEditorInterface
{
public:
    virtual void addListener (NoteEditorListener* listener) = 0;
    virtual void removeListener (NoteEditorListener* listener) = 0;

    /** Shows the track's layers; an empty name shows none. */
    virtual void EditTrack (const juce::String& trackName) = 0;

    /** Makes the note layer of the clip (track "|" clip ID) the editing layer. */
    virtual void EditClip (const juce::String& clipName) = 0;

    /** Follows a rename of the shown track. */
    virtual void RenameTrack (const juce::String& oldName, const juce::String& newName) = 0;

    /** Renames the clip's layers from the old clip ID to the new one. */
    virtual void onClipRenamed (const juce::String& track, const juce::String& oldId, const juce::String& newId) = 0;

    /** The track the note editor shows; empty when none. */
    virtual juce::String GetTrackName() const = 0;

    /** The names of all its layers, shown or not. */
    virtual juce::StringArray GetLayerNames() const = 0;

    virtual void RemoveLayer (const juce::String& layerName) = 0;
    virtual void ShowLayer (const juce::String& layerName) = 0;
    virtual void HideLayer (const juce::String& layerName) = 0;

    /** Whether it has any layer, and whether it shows any. */
    virtual bool HasLayers() const = 0;
    virtual bool HasShownLayers() const = 0;

    /** The name of the editing layer; empty when there is none. */
    virtual juce::String GetEditingLayerName() const = 0;

    /** Whether the layer of that name is an editable note layer. */
    virtual bool IsNoteLayer (const juce::String& layerName) const = 0;

    /** Gives a note layer the index text of its track (the group index it was made with). */
    virtual void SetNoteLayerGroupIndex (const juce::String& layerName, const juce::String& indexText) = 0;

    /** The notes a note layer edits; empty when there is no such layer. */
    virtual std::shared_ptr<NoteEventList> GetNoteLayerEvents (const juce::String& layerName) const = 0;

    /** A note layer takes fresh results: a copy of their activation matrices for its
        decoder, and their note list. */
    virtual void TakeNoteResults (const juce::String& layerName, const std::shared_ptr<AAudioToPitch::OutputResults>& results) = 0;

    /** Tells its listeners whether it has layers and shows any. */
    virtual void sendHasResultsNotificaiton (bool hasLayers, bool hasShownLayers) = 0;

    /** Restores the vertical range of the full keyboard (note-editor units). */
    virtual void RestoreFullMidiVerticalRange (juce::Range<double> range) = 0;

    /** The extent of its note axis and the part of it in view (note-editor units). */
    virtual double GetVerticalTotal() const = 0;
    virtual juce::Range<double> GetVerticalVisibleRange() const = 0;

    /** Whether a layer of that name exists. */
    bool HasLayer (const juce::String& layerName) const { return GetLayerNames().contains (layerName); }
};

/** The header column beside the note editor. */
class WorkspaceNoteEditorHeader : public juce::Component
{
public:
    /** Shows the controls of that track; an empty name shows none. */
    virtual void EditTrack (const juce::String& trackName) = 0;

    /** The key signature its keyboard column names the notes in. */
    virtual const SongDataModel::KeySignature& getKeySignature() const = 0;

    /** Stores a key signature and repaints the keyboard column. */
    virtual void setKeySignature (const SongDataModel::KeySignature& key) = 0;
};

/** What the workspace builds its note editor and the controls attached to it from. The
    references outlive the parts. */
struct WorkspaceNoteEditorContext
{
    PlayHeadState& playHeadState;
    PitchModel& pitchModel;
    ViewModel& viewModel;
    SongDataModel& songDataModel;
    AppSettings& appSettings;
    juce::ApplicationCommandManager& commandManager;
    juce::UndoManager& undoManager;
    juce::MidiKeyboardState& keyboardState;
};

/** The note editor with its header and its two scrollbars, built and wired to each other
    (the header set on the note editor, the scrollbars attached to it, the zoom tooltips
    given). The workspace lays them out and owns them; the note editor is destroyed after
    the header and the scrollbars. */
struct WorkspaceNoteEditorParts
{
    std::unique_ptr<WorkspaceNoteEditor> noteEditor;
    std::unique_ptr<WorkspaceNoteEditorHeader> header;
    std::unique_ptr<juce::Component> horizontalScrollbar;
    std::unique_ptr<juce::Component> verticalScrollbar;
};

using WorkspaceNoteEditorMaker = std::function<WorkspaceNoteEditorParts (const WorkspaceNoteEditorContext&)>;
