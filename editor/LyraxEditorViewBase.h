#pragma once

#include "editor/HostStateDirtySignal.h"
#include "editor/LyraxToolbarComponent.h"
#include "editor/NoteEditorInterface.h"
#include "editor/NoteEditorListener.h"
#include "editor/SnapGridSelector.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "platform/ScopedMessageBox.h"
#include "ui/LyraxSettingsDialog.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GlobalState;
class LyraxLookAndFeel;
class SongDataModel;

/** The base of the ARA and the non-ARA editor views: what both share.

    It holds the editor's ViewModel, its command manager and undo manager, the toolbar
    and the name of the edited track; it is the command target of the editor window
    (About, Settings, the web pages, following the host's selection, loop, zoom and
    scroll, Analyze, and the note editor's commands passed on to it), applies the colour
    theme chosen in the settings, writes the common keys of the editor's UI state, and
    tells the host that the plug-in's state changed whenever a track's notes, layers or
    mix settings change.

    The editor shell builds exactly one view per editor window and then calls
    setupToolbar, registers the view's commands and makes it the first command target.
    The view holds references into the document's state, which outlives it. Message
    thread only.
*/
class LyraxEditorViewBase : public juce::Component,
                            public juce::ApplicationCommandTarget,
                            public PlayHeadState::Listener,
                            public NoteEditorListener,
                            public juce::ChangeListener,
                            public AppSettings::Listener,
                            public PitchModel::Listener,
                            public LyraxSettingsDialog::Host
{
public:
    /** @param uiState         the editor's UI state tree (type "pluginState"), shared with
                               the processor
        @param isAra           the view runs with an ARA host
        @param showLoopButton  the toolbar shows the loop button (ARA views)
        @param processor       told when the host should save the state again; may be null */
    LyraxEditorViewBase (juce::ValueTree uiState,
                         GlobalState& globalState,
                         PlayHeadState& playHeadState,
                         PitchModel& pitchModel,
                         juce::MidiKeyboardState& keyboardState,
                         AppSettings& appSettings,
                         bool isAra,
                         bool showLoopButton,
                         LyraxLookAndFeel& sharedLookAndFeel,
                         HostStateDirtySignal* processor);

    /** Closes the open question and the About window; the derived view has already left
        the play head's and the undo manager's listeners. */
    ~LyraxEditorViewBase() override;

    /** The text of the track selector's entry that edits no track. */
    static constexpr const char* noneTrackName = "<None>";

    //==============================================================================
    /** Writes "editingTrack", "isLoop", "loopRange", "visTime" and "visNote" into the UI
        state, without undo; nothing while no track is edited. */
    virtual void SaveUiToState();
    virtual void RestoreUiFromState() = 0;

    /** Shows `trackName` in the note editor; an empty name edits no track. */
    virtual void EditTrack (const juce::String& trackName) = 0;

    /** Follows a renamed track: when the edited track is `oldName` (exactly), it becomes
        `newName`. */
    virtual void RenameTrack (const juce::String& oldName, const juce::String& newName);

    virtual void OnColorSchemeChanged() = 0;

    /** Starts or stops capturing (non-ARA views); nothing here. */
    virtual void OnCapture (bool on);

    /** The view's note editor; never null. */
    virtual NoteEditorInterface* GetNotesEditor() = 0;

    /** Switches following the host's track selection (ARA views); with `applyNow` the
        host's current selection is applied at once. Nothing here. */
    virtual void FollowDawSelectedTrack (bool follow, bool applyNow);

    /** Installs the toolbar callbacks and shows the toolbar; the shell calls it once,
        right after building the view. */
    void setupToolbar();

    /** Re-analyses the edited track, first asking when its notes were edited. */
    void analyzeSelectedTrack();

    /** Gives the edited track another analysis algorithm, first asking when its notes
        were edited; nothing when it has that algorithm already. */
    void changeAlgo (const juce::String& algorithmName);

    /** Opens the About window, or brings the open one to the front. */
    void showAboutWindow();

    //==============================================================================
    void paint (juce::Graphics& g) override;

    // Command target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

    // Changes that the host must save.
    void onNotesEdited (juce::String track, bool edited) override;
    void onNotesRegnerated (const juce::String track, const juce::String layerName) override;
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible) override;
    void onAlgorithmChanged (const juce::String track, const juce::String algorithmName) override;
    void onAudioPlayStateChanged (juce::String track, bool on) override;
    void onMidiPlayStateChanged (juce::String track, bool on) override;
    void onMidiVolumeChanged (juce::String track, float volume) override;
    void onMidiPanChanged (juce::String track, float pan) override;
    void onAudioVolumeChanged (juce::String track, float volume) override;
    void onAudioPanChanged (juce::String track, float pan) override;

    void onLoopEnableChanged (bool isLooping) override;

    /** Applies the theme of the "DrumTheme" setting and refreshes the look and feel. The
        derived views call it first in their own override. */
    void appSettingsChanged() override;

    /** The settings that the settings window edits. */
    AppSettings& getAppSettings() override { return m_appSettings; }

    //==============================================================================
    juce::ValueTree m_uiState;
    AppSettings& m_appSettings;
    PlayHeadState& m_playHeadState;
    ViewModel m_viewModel;
    SongDataModel* m_songDataModel = nullptr; // stored by the derived view's constructor
    PitchModel& m_pitchModel;
    juce::MidiKeyboardState& m_keyboardState;
    HostStateDirtySignal* m_processor;
    GlobalState& m_globalState;
    LyraxLookAndFeel& m_lookAndFeel;
    bool m_isAra;
    juce::String m_editingTrack;
    bool m_followDawSelection = true;
    juce::ApplicationCommandManager m_commandManager;
    juce::UndoManager m_undoManager;
    LyraxToolbarComponent m_toolbar;
    SnapGridSelector::Choice m_snapChoice;
    juce::Component::SafePointer<juce::Component> m_aboutDialog; // deletes itself when dismissed
    lyrax::ScopedMessageBox m_openQuestion;

    /** Opens the settings dialog over this view (the Settings command, while no other
        window is modal); tests may replace it. */
    std::function<void()> showSettingsDialog;

protected:
    /** A track counts as edited when its name is neither empty nor "<None>". */
    bool isTrackEdited() const;

private:
    void applyDrumTheme();
    void signalHostStateDirty();
    void onSnapChoice (const SnapGridSelector::Choice& choice);
    void askBeforeReplacingNotes (std::function<void()> replace);
    void applyAlgorithmChange (const juce::String& trackName, const juce::String& algorithmName);
    bool trackNotesEdited (int index) const;
    void zoomHorizontally (double factor);
    void scrollHorizontally (double fraction);
    void openSettingsWhenNothingIsModal();

    JUCE_DECLARE_NON_COPYABLE (LyraxEditorViewBase)
};
