#pragma once

#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteEditorHeader.h"
#include "views/WorkspaceNoteEditor.h"

/** The note editor in the ARA workspace: a component that holds the NoteEditor as its
    one child, over its whole area, and gives the workspace and the editor view the
    surface they use of it. Wheel and magnify gestures that the workspace passes on from
    its rows and ruler reach the note editor as if made over it.

    makeParts is the workspace's note-editor maker in the plug-in: the note editor, its
    header beside it, and the time and note scrollbars with their zoom sliders, wired to
    one another. Message thread only.
*/
class WorkspaceNoteEditorAdapter : public WorkspaceNoteEditor
{
public:
    /** The NoteEditorHeader, as the workspace's header column, with the key signature its
        keyboard column names the notes in. */
    class Header : public WorkspaceNoteEditorHeader
    {
    public:
        Header (NoteEditor& noteEditor, PitchModel& pitchModel, juce::MidiKeyboardState& keyboardState);
        ~Header() override;

        void EditTrack (const juce::String& trackName) override { header.EditTrack (trackName); }
        const SongDataModel::KeySignature& getKeySignature() const override { return keySignature; }
        void setKeySignature (const SongDataModel::KeySignature& key) override;
        void resized() override { header.setBounds (getLocalBounds()); }

        NoteEditorHeader& getHeader() noexcept { return header; }

    private:
        NoteEditor& noteEditor;
        NoteEditorHeader header;
        SongDataModel::KeySignature keySignature = SongDataModel::DefaultKeySignature();
    };

    explicit WorkspaceNoteEditorAdapter (const WorkspaceNoteEditorContext& context);
    ~WorkspaceNoteEditorAdapter() override;

    /** The note editor, its header and both scrollbars over the context, wired. */
    static WorkspaceNoteEditorParts makeParts (const WorkspaceNoteEditorContext& context);

    NoteEditor& getNoteEditor() noexcept { return noteEditor; }

    // NoteEditorInterface
    bool HandlesCommand (int commandId) override { return noteEditor.HandlesCommand (commandId); }
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override
    {
        noteEditor.getCommandInfo (commandId, info);
    }
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override { return noteEditor.perform (info); }
    void PerformUndoRedo (bool undo) override { noteEditor.PerformUndoRedo (undo); }
    bool IsCompactDrumRows() const override { return noteEditor.IsCompactDrumRows(); }
    juce::Range<double> GetSavedPitchRange() const override { return noteEditor.GetSavedPitchRange(); }

    // WorkspaceNoteEditor
    void addListener (NoteEditorListener* listener) override { noteEditor.addListener (listener); }
    void removeListener (NoteEditorListener* listener) override { noteEditor.removeListener (listener); }
    void EditTrack (const juce::String& trackName) override { noteEditor.EditTrack (trackName); }
    void EditClip (const juce::String& clipName) override { noteEditor.EditClip (clipName); }
    void RenameTrack (const juce::String& oldName, const juce::String& newName) override
    {
        noteEditor.RenameTrack (oldName, newName);
    }
    void onClipRenamed (const juce::String& track, const juce::String& oldId, const juce::String& newId) override;
    juce::String GetTrackName() const override { return noteEditor.getEditingTrack(); }
    juce::StringArray GetLayerNames() const override;
    void RemoveLayer (const juce::String& layerName) override { noteEditor.RemoveLayer (layerName); }
    void ShowLayer (const juce::String& layerName) override { noteEditor.ShowLayer (layerName); }
    void HideLayer (const juce::String& layerName) override { noteEditor.HideLayer (layerName); }
    bool HasLayers() const override { return ! noteEditor.getLayers().empty(); }
    bool HasShownLayers() const override { return ! noteEditor.getShownLayers().empty(); }
    juce::String GetEditingLayerName() const override;
    bool IsNoteLayer (const juce::String& layerName) const override { return findNoteLayer (layerName) != nullptr; }
    void SetNoteLayerGroupIndex (const juce::String& layerName, const juce::String& indexText) override;
    std::shared_ptr<NoteEventList> GetNoteLayerEvents (const juce::String& layerName) const override;
    void TakeNoteResults (const juce::String& layerName, const std::shared_ptr<AAudioToPitch::OutputResults>& results) override;
    void sendHasResultsNotificaiton (bool hasLayers, bool hasShownLayers) override
    {
        noteEditor.sendHasResultsNotificaiton (hasLayers, hasShownLayers);
    }
    void RestoreFullMidiVerticalRange (juce::Range<double> range) override { noteEditor.RestoreFullMidiVerticalRange (range); }
    double GetVerticalTotal() const override { return NoteEditor::totalHeightUnits; }
    juce::Range<double> GetVerticalVisibleRange() const override;

    // juce::Component
    void resized() override { noteEditor.setBounds (getLocalBounds()); }
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

private:
    NoteLayer* findNoteLayer (const juce::String& layerName) const;
    bool comesFromNoteEditor (const juce::MouseEvent& event) const;

    NoteEditor noteEditor;
    bool forwardingGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceNoteEditorAdapter)
};
