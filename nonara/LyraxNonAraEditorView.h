#pragma once

#include "editor/LyraxEditorViewBase.h"
#include "nonara/CaptureCommand.h"
#include "nonara/NonAraNoteEditor.h"
#include "nonara/WorkspaceComponentNonAra.h"

#include <memory>

class LyraxNonAraPlaybackRenderer;
class NonAraGlobalState;

/** The editor view of the plug-in without ARA: the toolbar over the capture workspace.

    It edits one track per editor, named in the UI state or, the first time, by a fresh
    random identifier; it arms and stops captures (the toolbar's capture switch), applies
    the clip and note colours of the settings, tells the host that the state changed
    while something is left to undo, and restores the snap choice and the visible ranges.
    Closing the editor while a capture runs stops it first, so the take becomes a clip.

    Built by the editor shell, which then sets up the toolbar and the commands and calls
    RestoreUiFromState. Holds references into the document's state and the processor's
    renderer, which outlive it. Message thread only.
*/
class LyraxNonAraEditorView : public LyraxEditorViewBase
{
public:
    /** @param renderer         the processor's renderer; may be null
        @param noteEditorMaker  makes the note editor, its header and the scrollbars */
    LyraxNonAraEditorView (juce::ValueTree uiState,
                           NonAraGlobalState& globalState,
                           PlayHeadState& playHeadState,
                           juce::MidiKeyboardState& keyboardState,
                           AppSettings& appSettings,
                           LyraxLookAndFeel& lookAndFeel,
                           HostStateDirtySignal* processor,
                           LyraxNonAraPlaybackRenderer* renderer,
                           const NonAraNoteEditor::Maker& noteEditorMaker);
    ~LyraxNonAraEditorView() override;

    static constexpr int toolbarHeight = 56;
    /** The vertical range of a note editor without a stored one. */
    static constexpr double defaultNoteRangeEnd = 783.0;

    void RestoreUiFromState() override;
    void EditTrack (const juce::String& track) override;
    void OnColorSchemeChanged() override;
    void OnCapture (bool armed) override;
    NoteEditorInterface* GetNotesEditor() override;

    void appSettingsChanged() override;
    void OnEditorHasResults (bool hasLayers, bool hasNoteLayers) override;
    void OnEditorMouseDown (const juce::String&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    WorkspaceComponentNonAra& getWorkspace() noexcept { return *m_workspace; }
    CaptureCommand& getCaptureCommand() noexcept { return *m_capture; }

    /** A range stored as start "|" end; missing parts read as 0. */
    static juce::Range<double> readRange (const juce::var& stored);

private:
    void setCaptureButton (bool on);

    NonAraGlobalState& m_nonAraState;
    LyraxNonAraPlaybackRenderer* m_renderer;
    std::unique_ptr<WorkspaceComponentNonAra> m_workspace;
    std::unique_ptr<CaptureCommand> m_capture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxNonAraEditorView)
};
