#pragma once

#include "nonara/NonAraNoteEditor.h"
#include "noteeditor/NoteEditor.h"
#include "noteeditor/NoteEditorHeader.h"

/** The note editor in the capture workspace: a component that holds the NoteEditor as
    its one child, over its whole area, and gives the workspace and the view the surface
    they use of it. Wheel and magnify gestures that the clip lanes pass on reach the note
    editor as if made over it.

    makeParts is the plug-in's maker (NonAraNoteEditor::defaultMaker()): the note editor,
    its header beside it, and the time and note scrollbars with their zoom sliders, wired
    to one another. Message thread only.
*/
class NonAraNoteEditorAdapter : public NonAraNoteEditor
{
public:
    /** The NoteEditorHeader, as the workspace's header column, with the key signature its
        keyboard column names the notes in. */
    class Header : public NonAraNoteEditor::Header
    {
    public:
        Header (NoteEditor& noteEditor, PitchModel& pitchModel, juce::MidiKeyboardState& keyboardState);
        ~Header() override;

        void EditTrack (const juce::String& track) override { header.EditTrack (track); }
        const SongDataModel::KeySignature& getKeySignature() const override { return keySignature; }
        void setKeySignature (const SongDataModel::KeySignature& key) override;
        void resized() override { header.setBounds (getLocalBounds()); }

        NoteEditorHeader& getHeader() noexcept { return header; }

    private:
        NoteEditor& noteEditor;
        NoteEditorHeader header;
        SongDataModel::KeySignature keySignature = SongDataModel::DefaultKeySignature();
    };

    explicit NonAraNoteEditorAdapter (const Context& context);
    ~NonAraNoteEditorAdapter() override;

    /** The note editor, its header and both scrollbars over the context, wired. */
    static Parts makeParts (const Context& context);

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

    // NonAraNoteEditor
    void addListener (NoteEditorListener* listener) override { noteEditor.addListener (listener); }
    void removeListener (NoteEditorListener* listener) override { noteEditor.removeListener (listener); }
    void EditTrack (const juce::String& track) override { noteEditor.EditTrack (track); }
    void RestoreFullMidiVerticalRange (juce::Range<double> range) override { noteEditor.RestoreFullMidiVerticalRange (range); }
    void DetachScrollbars() override { noteEditor.AttachScrollbars (nullptr, nullptr); }
    double getVerticalTotal() const override { return NoteEditor::totalHeightUnits; }
    juce::Range<double> getVerticalVisibleRange() const override;
    bool hasShownLayers() const override { return ! noteEditor.getShownLayers().empty(); }
    bool hasNoteLayers() const override;

    // juce::Component
    void resized() override { noteEditor.setBounds (getLocalBounds()); }
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

private:
    bool comesFromNoteEditor (const juce::MouseEvent& event) const;

    NoteEditor noteEditor;
    bool forwardingGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonAraNoteEditorAdapter)
};
