#pragma once

#include "nonara/LyraxNonAraEditorView.h"
#include "nonara/LyraxNonAraPlaybackRenderer.h"
#include "nonara/NonAraGlobalState.h"
#include "tests/nonara/support/FakeAlgorithm.h"
#include "tests/support/TestData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace lyrax::test
{
/** Stands in for the note editor: records what the workspace and the view ask of it and
    reports the layers the test gives it. */
class NoteEditorDouble : public NonAraNoteEditor
{
public:
    /** The note editor's own commands, which the view passes on. */
    bool HandlesCommand (int commandId) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("note editor command " + juce::String (id), {}, "Editing", 0);
    }
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override { return false; }
    void PerformUndoRedo (bool) override {}
    bool IsCompactDrumRows() const override { return false; }
    juce::Range<double> GetSavedPitchRange() const override { return {}; }

    void addListener (NoteEditorListener* listener) override { listeners.push_back (listener); }
    void removeListener (NoteEditorListener* listener) override;
    void EditTrack (const juce::String& track) override { editedTracks.add (track); }
    void RestoreFullMidiVerticalRange (juce::Range<double> range) override { verticalVisible = range; }
    void DetachScrollbars() override { scrollbarsDetached = true; }
    double getVerticalTotal() const override { return 128.0; }
    juce::Range<double> getVerticalVisibleRange() const override { return verticalVisible; }
    bool hasShownLayers() const override { return shownLayers; }
    bool hasNoteLayers() const override { return noteLayers; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    void mouseMagnify (const juce::MouseEvent&, float) override { ++magnifies; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    /** Reports layers to the listeners, as the note editor does when they change. */
    void announce (bool shown, bool notes);

    std::vector<NoteEditorListener*> listeners;
    juce::StringArray editedTracks;
    juce::Range<double> verticalVisible { 0.0, 128.0 };
    bool scrollbarsDetached = false;
    bool shownLayers = false;
    bool noteLayers = false;
    int wheels = 0;
    int magnifies = 0;
};

/** Stands in for the note editor's header. */
class NoteEditorHeaderDouble : public NonAraNoteEditor::Header
{
public:
    void EditTrack (const juce::String& track) override { editedTracks.add (track); }
    const SongDataModel::KeySignature& getKeySignature() const override { return key; }
    void setKeySignature (const SongDataModel::KeySignature& newKey) override
    {
        key = newKey;
        ++keyChanges;
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::dimgrey); }

    juce::StringArray editedTracks;
    SongDataModel::KeySignature key;
    int keyChanges = 0;
};

/** Makes the doubles, with plain components as the scrollbars. */
NonAraNoteEditor::Parts makeNoteEditorDoubles (const NonAraNoteEditor::Context&);

/** A host-state signal that counts. */
class CountingHostSignal : public HostStateDirtySignal
{
public:
    void SignalHostStateDirty() override { ++signals; }
    int signals = 0;
};

/** A capture-mode document with its capture folder in a temporary folder and a fake
    transcription, the processor's renderer, a play head and, on demand, the view wired
    as the editor shell wires it, in a desktop window. */
class NonAraViewFixture
{
public:
    NonAraViewFixture();
    ~NonAraViewFixture();

    /** Builds the view (replacing one that exists) in a window of that size and restores
        its UI state. */
    void openView (int width = 1000, int height = 600);
    void closeView();

    NoteEditorDouble& noteEditor();
    NoteEditorHeaderDouble& header();
    WorkspaceComponentNonAra& workspace() { return view->getWorkspace(); }

    /** Writes a stereo 16-bit WAV of `seconds` of a decaying tone into the capture folder. */
    juce::File writeCapture (const juce::String& name, double seconds);

    ScopedTemporaryFolder temporary;
    juce::File captureFolder;
    std::shared_ptr<FakeAlgorithmControl> algorithm = std::make_shared<FakeAlgorithmControl>();
    std::unique_ptr<NonAraGlobalState> state;
    std::unique_ptr<LyraxNonAraPlaybackRenderer> renderer;
    PlayHeadState playHead;
    CountingHostSignal processor;
    juce::ValueTree uiState { "pluginState" };
    std::unique_ptr<LyraxNonAraEditorView> view;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace lyrax::test
