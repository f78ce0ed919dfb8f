/*
 * Ties the parts of an editor view together. User choices come in through the toolbar callbacks
 * and go on to the play head, the song data or the settings; changes reported by the pitch model
 * go out as a dirty signal to the host. The constructor joins the settings' and the pitch model's
 * listeners and the destructor leaves both.
 */
#include "editor/LyraxEditorViewBase.h"

#include "editor/AboutWindow.h"
#include "model/GlobalState.h"
#include "model/timeline/SongDataModel.h"
#include "ui/LyraxLookAndFeel.h"

namespace
{
// Joins both ends with a bar: 1.5 and 4.25 become "1.5|4.25".
juce::String rangeText (double start, double end)
{
    return juce::String (start) + "|" + juce::String (end);
}
} // namespace

// Members are built in the order of their declaration, not of this list; the command manager must
// stay declared before the toolbar, which receives it here.
LyraxEditorViewBase::LyraxEditorViewBase (juce::ValueTree uiState,
                                          GlobalState& globalState,
                                          PlayHeadState& playHeadState,
                                          PitchModel& pitchModel,
                                          juce::MidiKeyboardState& keyboardState,
                                          AppSettings& appSettings,
                                          bool isAra,
                                          bool showLoopButton,
                                          LyraxLookAndFeel& sharedLookAndFeel,
                                          HostStateDirtySignal* processor)
    : m_uiState (uiState),
      m_appSettings (appSettings),
      m_playHeadState (playHeadState),
      m_viewModel (playHeadState),
      m_pitchModel (pitchModel),
      m_keyboardState (keyboardState),
      m_processor (processor),
      m_globalState (globalState),
      m_lookAndFeel (sharedLookAndFeel),
      m_isAra (isAra),
      m_toolbar (m_commandManager, isAra, showLoopButton)
{
    showSettingsDialog = [this] { LyraxSettingsDialog::showSettings (this, m_isAra, m_lookAndFeel); };

    applyDrumTheme();

    m_appSettings.listeners.add (this);
    m_pitchModel.addListener (this);
}

LyraxEditorViewBase::~LyraxEditorViewBase()
{
    // The listeners are left before anything is closed, so these sources cannot call into a view
    // that is being torn down.
    m_pitchModel.removeListener (this);
    m_appSettings.listeners.remove (this);

    m_openQuestion.close();

    // The safe pointer turns null by itself once the window is deleted, so this block runs only
    // while it exists.
    if (auto* dialog = m_aboutDialog.getComponent())
    {
        // The dialog's content would clear m_aboutDialog when it goes, after this view.
        if (auto* window = dynamic_cast<juce::DialogWindow*> (dialog))
            if (auto* about = dynamic_cast<AboutWindow*> (window->getContentComponent()))
                about->onClose = nullptr;

        dialog->exitModalState (0);
        m_aboutDialog = nullptr;
    }
}

//==============================================================================
void LyraxEditorViewBase::applyDrumTheme()
{
    m_lookAndFeel.applyTheme (m_appSettings.GetDrumTheme());
}

void LyraxEditorViewBase::appSettingsChanged()
{
    applyDrumTheme();
    // Passes lookAndFeelChanged() down to the child components, which lets toolbar icons take the
    // new accent colour; the theme has to be applied before it.
    sendLookAndFeelChange();
}

void LyraxEditorViewBase::signalHostStateDirty()
{
    if (m_processor != nullptr)
        m_processor->SignalHostStateDirty();
}

bool LyraxEditorViewBase::isTrackEdited() const
{
    return m_editingTrack.isNotEmpty() && m_editingTrack != noneTrackName;
}

//==============================================================================
void LyraxEditorViewBase::setupToolbar()
{
    m_toolbar.onAlgorithmSelected = [this] (const juce::String& name) { changeAlgo (name); };
    m_toolbar.onSnapChoiceSelected = [this] (const SnapGridSelector::Choice& choice) { onSnapChoice (choice); };

    if (m_isAra)
    {
        // The initial states are set before the two toggle callbacks are installed, so setting
        // them cannot come back through those callbacks as a user's click.
        m_toolbar.SetFollowDawSelection (m_followDawSelection);
        m_toolbar.SetIsLooping (m_playHeadState.isLooping.load());

        // The selector reports its "<None>" entry as an empty name.
        m_toolbar.onTrackSelected = [this] (const juce::String& name) { EditTrack (name); };
        m_toolbar.onFollowDawToggled = [this] (bool on) { FollowDawSelectedTrack (on, true); };
        m_toolbar.onLoopToggled = [this] (bool on) { m_playHeadState.SetIsLooping (on); };
    }
    else
    {
        m_toolbar.onCaptureToggled = [this] (bool on) { OnCapture (on); };
    }

    addAndMakeVisible (m_toolbar);
}

void LyraxEditorViewBase::onSnapChoice (const SnapGridSelector::Choice& choice)
{
    m_snapChoice = choice;

    // Without a song data model the choice is still kept in the view and saved to the settings.
    if (m_songDataModel != nullptr)
        m_songDataModel->SetSnapToNoteValue (choice.value, choice.flag, choice.label);

    m_appSettings.StoreAndSave (AppSettings::Keys::snapSettings, SnapGridSelector::toSettingsText (choice));
}

//==============================================================================
void LyraxEditorViewBase::SaveUiToState()
{
    // Returning here leaves what an earlier save wrote in the tree.
    if (m_editingTrack.isEmpty())
        return;

    // Loaded once, so that start and end come from the same range.
    const auto loop = m_playHeadState.loopRange.load();
    const auto& visible = m_viewModel.visibleRange;

    auto vertical = m_viewModel.verticalVisibleRange;
    // With compact drum rows on, "visNote" gets the note editor's saved pitch range instead of the
    // current vertical range. The local is a copy, so the view model's own range stays as it is.
    if (auto* noteEditor = GetNotesEditor(); noteEditor != nullptr && noteEditor->IsCompactDrumRows())
        vertical = noteEditor->GetSavedPitchRange();

    m_uiState.setProperty ("editingTrack", m_editingTrack, nullptr);
    m_uiState.setProperty ("isLoop", m_playHeadState.isLooping.load(), nullptr);
    m_uiState.setProperty ("loopRange", rangeText (loop.getStart(), loop.getEnd()), nullptr);
    m_uiState.setProperty ("visTime", rangeText (visible.getStart(), visible.getEnd()), nullptr);
    m_uiState.setProperty ("visNote", rangeText (vertical.getStart(), vertical.getEnd()), nullptr);
}

void LyraxEditorViewBase::RenameTrack (const juce::String& oldName, const juce::String& newName)
{
    // Only the stored name changes; the track is not loaded again.
    if (m_editingTrack == oldName)
        m_editingTrack = newName;
}

void LyraxEditorViewBase::OnCapture (bool) {}

void LyraxEditorViewBase::FollowDawSelectedTrack (bool, bool) {}

void LyraxEditorViewBase::paint (juce::Graphics& g)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    // findColour() asserts for a colour that was never set, so the check comes first and black is
    // the fallback.
    g.fillAll (getLookAndFeel().isColourSpecified (id) ? getLookAndFeel().findColour (id) : juce::Colours::black);
}

//==============================================================================
void LyraxEditorViewBase::onNotesEdited (juce::String, bool) { signalHostStateDirty(); }
void LyraxEditorViewBase::onNotesRegnerated (const juce::String, const juce::String) { signalHostStateDirty(); }
void LyraxEditorViewBase::onLayerVisibilityChanged (juce::String, PitchModel::LayerType, bool) { signalHostStateDirty(); }
void LyraxEditorViewBase::onAlgorithmChanged (const juce::String, const juce::String) {}
void LyraxEditorViewBase::onAudioPlayStateChanged (juce::String, bool) { signalHostStateDirty(); }
void LyraxEditorViewBase::onMidiPlayStateChanged (juce::String, bool) { signalHostStateDirty(); }
void LyraxEditorViewBase::onMidiVolumeChanged (juce::String, float) { signalHostStateDirty(); }
void LyraxEditorViewBase::onMidiPanChanged (juce::String, float) { signalHostStateDirty(); }
void LyraxEditorViewBase::onAudioVolumeChanged (juce::String, float) { signalHostStateDirty(); }
void LyraxEditorViewBase::onAudioPanChanged (juce::String, float) { signalHostStateDirty(); }

void LyraxEditorViewBase::onLoopEnableChanged (bool isLooping)
{
    // Updates the toolbar only; the play head is left alone because it is the source of this
    // change.
    m_toolbar.SetIsLooping (isLooping);
}
