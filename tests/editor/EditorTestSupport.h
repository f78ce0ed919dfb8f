#pragma once

// Doubles for the neighbours of the editor view base (the note editor, the processor's
// host-state signal, the document) and a view wired into a desktop window as the editor
// shell wires it.

#include "editor/EditorCommandIds.h"
#include "editor/LyraxEditorViewBase.h"
#include "editor/ProductLinks.h"
#include "model/GlobalState.h"
#include "model/timeline/SongModelNonAra.h"

#include <string>
#include <vector>

namespace lyrax::test
{
/** A document: the per-document state with a non-ARA song timeline. */
class TestDocument : public GlobalState
{
public:
    TestDocument() { songModel = std::make_unique<SongModelNonAra>(); }
};

/** Counts the host-state signals. */
class RecordingHostSignal : public HostStateDirtySignal
{
public:
    void SignalHostStateDirty() override { ++signals; }
    int signals = 0;
};

/** A note editor that records what the view asks of it. It takes its own commands
    always and the standard editing ids while `hasEditingLayer` is set. */
class RecordingNoteEditor : public NoteEditorInterface
{
public:
    bool HandlesCommand (int commandId) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;
    void PerformUndoRedo (bool undo) override { calls.push_back (undo ? "undo" : "redo"); }
    bool IsCompactDrumRows() const override { return compactDrumRows; }
    juce::Range<double> GetSavedPitchRange() const override { return savedPitchRange; }

    bool hasEditingLayer = false;
    bool compactDrumRows = false;
    bool smartToolTicked = true;
    juce::Range<double> savedPitchRange;
    std::vector<std::string> calls;
};

/** A view derived from the real base that records the calls the base makes of its
    derived views. */
class TestEditorView : public LyraxEditorViewBase
{
public:
    TestEditorView (juce::ValueTree uiState,
                    GlobalState& document,
                    PlayHeadState& playHead,
                    AppSettings& settings,
                    bool isAra,
                    bool showLoopButton,
                    HostStateDirtySignal* processor);
    ~TestEditorView() override;

    void RestoreUiFromState() override {}
    void EditTrack (const juce::String& trackName) override;
    void OnColorSchemeChanged() override {}
    void OnCapture (bool on) override;
    NoteEditorInterface* GetNotesEditor() override
    {
        return realNoteEditor != nullptr ? realNoteEditor : &noteEditor;
    }
    void FollowDawSelectedTrack (bool follow, bool applyNow) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void resized() override;

    /** Whether the base's own FollowDawSelectedTrack (which does nothing) runs, as in the
        non-ARA view, instead of recording. */
    bool useBaseFollowDaw = false;

    RecordingNoteEditor noteEditor;
    /** When set, the view reaches this note editor instead of the recording one. */
    NoteEditorInterface* realNoteEditor = nullptr;
    std::vector<std::string> events;
};

/** The height of the toolbar strip the test view lays out. */
constexpr int toolbarHeight = 56;

/** Records the pages the editor asks the browser to open; starts no browser. */
class RecordingBrowser
{
public:
    RecordingBrowser();
    ~RecordingBrowser();

    std::vector<juce::String> opened;
    bool succeed = true;

private:
    BrowserLauncher previous;
};

/** A document, its settings on a temporary file, a play head and a view in a desktop
    window, wired as the editor shell does: toolbar set up, commands registered, the view
    the first command target with the key mappings as its key listener, and the view a
    play-head listener. */
class EditorFixture
{
public:
    explicit EditorFixture (bool isAra = true, bool showLoopButton = true, bool onDesktop = true);
    ~EditorFixture();

    /** Adds a track and makes it the edited one. */
    void editNewTrack (const juce::String& name);

    /** The command's info as the command manager reports it. */
    juce::ApplicationCommandInfo infoFor (juce::CommandID commandId);

    juce::TemporaryFile settingsFile { ".settings" };
    TestDocument document;
    AppSettings settings { settingsFile.getFile() };
    PlayHeadState playHead;
    RecordingHostSignal processor;
    juce::ValueTree uiState { "pluginState" };
    std::unique_ptr<TestEditorView> view;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace lyrax::test
