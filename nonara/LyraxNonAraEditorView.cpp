/*
 * Connects the toolbar, the capture workspace and the document's state for the one track being
 * edited. RestoreUiFromState picks the track and passes it to EditTrack, which tells the renderer,
 * the state, the pitch model and the workspace about it and then adds the clips already known.
 * Capture requests go through OnCapture to the capture command, and undo changes come back through
 * changeListenerCallback to refresh the commands and mark the host's state as changed. The capture
 * command refers to the workspace and its overlay, so it is built after the workspace and
 * destroyed before it.
 */
#include "nonara/LyraxNonAraEditorView.h"

#include "editor/LyraxToolbarFactory.h"
#include "editor/SnapToComboToolbarItem.h"
#include "nonara/LyraxNonAraPlaybackRenderer.h"
#include "nonara/NonAraGlobalState.h"

namespace
{
NonAraNoteEditor::Parts makeNoteEditorParts (const NonAraNoteEditor::Maker& maker, const NonAraNoteEditor::Context& context)
{
    jassert (maker != nullptr); // the view needs its note editor
    return maker (context);
}
} // namespace

LyraxNonAraEditorView::LyraxNonAraEditorView (juce::ValueTree uiState,
                                              NonAraGlobalState& globalState,
                                              PlayHeadState& playHeadState,
                                              juce::MidiKeyboardState& keyboardState,
                                              AppSettings& appSettings,
                                              LyraxLookAndFeel& sharedLookAndFeel,
                                              HostStateDirtySignal* processor,
                                              LyraxNonAraPlaybackRenderer* renderer,
                                              const NonAraNoteEditor::Maker& noteEditorMaker)
    : LyraxEditorViewBase (uiState,
                           globalState,
                           playHeadState,
                           globalState.pitchModel,
                           keyboardState,
                           appSettings,
                           false,
                           false,
                           sharedLookAndFeel,
                           processor),
      m_nonAraState (globalState),
      m_renderer (renderer)
{
    // Set first, because the context, the workspace and the capture command below all dereference
    // it.
    m_songDataModel = globalState.songModel.get();

    const NonAraNoteEditor::Context context { playHeadState, m_pitchModel, m_viewModel, *m_songDataModel,
                                              appSettings, m_commandManager, m_undoManager, keyboardState };
    m_workspace = std::make_unique<WorkspaceComponentNonAra> (appSettings, playHeadState, m_viewModel, m_pitchModel,
                                                              *m_songDataModel, globalState,
                                                              makeNoteEditorParts (noteEditorMaker, context));
    addAndMakeVisible (*m_workspace);
    m_workspace->getNoteEditor().addListener (this);

    // The cast is to a reference, so a song model of another type throws std::bad_cast here
    // instead of giving a null pointer.
    m_capture = std::make_unique<CaptureCommand> (globalState, renderer, m_viewModel,
                                                  dynamic_cast<SongModelNonAra&> (*m_songDataModel),
                                                  m_workspace->getCaptureOverlay(), *m_workspace);
    // Looks the note editor up on each call. It needs m_workspace, which the destructor keeps
    // until m_capture is gone.
    m_capture->noteEditorShowsAnyLayer = [this] { return m_workspace->getNoteEditor().hasShownLayers(); };

    m_viewModel.mouseWheelAction = appSettings.properties->getIntValue (AppSettings::Keys::mouseWheelAction,
                                                                        AppSettings::Defaults::mouseWheelAction);
}

LyraxNonAraEditorView::~LyraxNonAraEditorView()
{
    // A take in progress becomes a clip, as a stop would make it.
    if (m_renderer != nullptr && m_renderer->isCaptureActive())
        OnCapture (false);

    // The listeners are removed while the workspace still exists, since the note editor to
    // deregister from is reached through it.
    m_playHeadState.listeners.remove (this);
    m_undoManager.removeChangeListener (this);
    m_workspace->getNoteEditor().removeListener (this);
    m_capture.reset();
    m_workspace.reset();
}

//==============================================================================
juce::Range<double> LyraxNonAraEditorView::readRange (const juce::var& stored)
{
    // "12.5|30" gives 12.5 to 30. An end before the start is raised to it, so "30|10" gives the
    // empty range at 30, and an empty text gives 0 to 0, which RestoreUiFromState replaces by its
    // defaults.
    const auto parts = juce::StringArray::fromTokens (stored.toString(), "|", "");
    const auto start = parts[0].getDoubleValue();
    const auto end = parts[1].getDoubleValue();
    return { start, std::max (start, end) };
}

void LyraxNonAraEditorView::RestoreUiFromState()
{
    // Track names never hold "|": it joins track and clip in layer names.
    auto track = m_uiState.getProperty ("editingTrack").toString().removeCharacters ("|");
    // Tested after the "|" are removed, so a stored name made only of them also gets a fresh
    // identifier.
    if (track.isEmpty())
        track = juce::Uuid().toString();
    EditTrack (track);

    const auto snapText = m_appSettings.GetSnappingSettings();
    // Text that the selector cannot read leaves the snap choice as it is.
    if (const auto choice = SnapGridSelector::fromSettingsText (snapText))
    {
        // Kept in the view even when the toolbar has no snap selector to show it.
        m_snapChoice = *choice;
        if (auto* snap = m_toolbar.factory.snapSelector)
            snap->selector.restoreFromSettingsText (snapText);
    }

    const auto visibleTime = readRange (m_uiState.getProperty ("visTime"));
    // Ranges of one second or less are not restored: "5|6" opens at 0 to 10, while "5|6.5" is
    // kept. A missing property reads as 0 to 0 and also ends at the default.
    m_viewModel.setVisibleRange (visibleTime.getLength() > 1.0 ? visibleTime : juce::Range<double> (0.0, 10.0));

    const auto visibleNotes = readRange (m_uiState.getProperty ("visNote"));
    m_workspace->getNoteEditor().RestoreFullMidiVerticalRange (
        visibleNotes.isEmpty() ? juce::Range<double> (0.0, defaultNoteRangeEnd) : visibleNotes);
}

void LyraxNonAraEditorView::EditTrack (const juce::String& track)
{
    auto& workspace = *m_workspace;
    auto& noteEditor = workspace.getNoteEditor();

    // Calling this again with the current track skips the switch and only refreshes what the
    // workspace and toolbar show.
    if (track != m_editingTrack)
    {
        m_undoManager.removeChangeListener (this);
        m_editingTrack = track;

        // Done before the track is added and its results are requested: the renderer ignores model
        // callbacks for tracks other than the one named here.
        if (m_renderer != nullptr)
            m_renderer->setEditedTrackName (track);

        if (track.isNotEmpty())
        {
            m_nonAraState.AddNewTrack (track);
            m_pitchModel.RequestPitchNoteResultsIfNotAvailable (track);
        }

        // The workspace keeps its own track name, so it is compared separately from
        // m_editingTrack.
        if (workspace.editingTrack != track)
        {
            workspace.editingTrack = track;
            workspace.getNoteEditorHeader().EditTrack (track);
            noteEditor.EditTrack (track);
            workspace.addTrack (track);
        }

        for (const auto& layer : m_nonAraState.onGetClipNamesForTrack (track))
        {
            // A layer name joins track and clip, so "Vox|a.wav" gives the clip "a.wav". A name
            // with no second part leaves the clip empty.
            const auto parts = PitchModel::GetLayerNameParts (layer);
            const auto clip = parts.size() > 1 ? parts[1] : juce::String();
            // A name without clip data has no place on the timeline.
            if (const auto data = m_nonAraState.GetAudioClipData (track, clip))
                workspace.onClipAdded (track, clip, data->start, data->end);
        }
    }

    workspace.EditorHasResults (noteEditor.hasShownLayers());
    m_toolbar.OnEditorHasResults (noteEditor.hasNoteLayers(), false);
    // Reached on every call, also when the track did not change. A JUCE broadcaster holds a
    // listener once, so adding it again has no effect.
    m_undoManager.addChangeListener (this);
}

void LyraxNonAraEditorView::OnColorSchemeChanged()
{
    const auto clipColour = juce::Colour::fromString (m_appSettings.GetClipColor());
    for (const auto& [key, lane] : m_workspace->getLanes())
        lane->setLaneColour (clipColour);

    const auto noteColour = juce::Colour::fromString (m_appSettings.GetMidiNoteColor());
    // Without a group for the track in the pitch model there are no note colours to update; the
    // lanes above have their colour already.
    if (m_pitchModel.GetIndexOfGroup (m_editingTrack) < 0)
        return;

    const auto& colours = m_pitchModel.getTrackColours();
    // Listeners hear of a new track colour only if it really differs, so settings changes that
    // leave the note colour alone do not trigger them. The clip colours below are set in either
    // case.
    if (const auto entry = colours.find (m_editingTrack); entry != colours.end() && entry->second != noteColour)
    {
        m_pitchModel.setTrackColour (m_editingTrack, noteColour);
        m_pitchModel.getListeners().call ([] (PitchModel::Listener& l) { l.onLabelSetChanged(); });
    }

    for (const auto& layer : m_nonAraState.onGetClipNamesForTrack (m_editingTrack))
    {
        juce::String track, clip;
        PitchModel::GetPartsOfCombinedName (layer, track, clip);
        m_pitchModel.SetClipColor (track, clip, noteColour);
    }
}

void LyraxNonAraEditorView::OnCapture (bool armed)
{
    if (armed)
    {
        // Arm has already shown the warning, so only the switch is left to put back.
        if (! m_capture->Arm())
            setCaptureButton (false);
        return;
    }

    // The clip goes to the track being edited at the moment of stopping.
    m_capture->Stop (m_editingTrack);
}

void LyraxNonAraEditorView::setCaptureButton (bool on)
{
    // Sends no notification, so putting the switch back does not count as another click and cannot
    // call for a stop.
    if (auto* button = m_toolbar.findItemById (LyraxToolbarFactory::captureItem))
        button->setToggleState (on, juce::dontSendNotification);
}

NoteEditorInterface* LyraxNonAraEditorView::GetNotesEditor()
{
    return &m_workspace->getNoteEditor();
}

//==============================================================================
void LyraxNonAraEditorView::appSettingsChanged()
{
    LyraxEditorViewBase::appSettingsChanged();
    OnColorSchemeChanged();
    // The view model holds a copy of the setting, so the value read in the constructor has to be
    // read again here.
    m_viewModel.mouseWheelAction = m_appSettings.properties->getIntValue (AppSettings::Keys::mouseWheelAction,
                                                                          AppSettings::Defaults::mouseWheelAction);
}

void LyraxNonAraEditorView::OnEditorHasResults (bool hasLayers, bool hasNoteLayers)
{
    // The workspace depends on whether any layer is shown, the toolbar only on note layers.
    // EditTrack passes the same pair.
    m_workspace->EditorHasResults (hasLayers);
    m_toolbar.OnEditorHasResults (hasNoteLayers, false);
}

void LyraxNonAraEditorView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &m_undoManager)
        return;

    // Refreshed on every change, also when nothing is left to undo, because the undo and redo
    // commands may then have to be disabled.
    m_commandManager.commandStatusChanged();

    // Only while something is left to undo has the document changed since it was saved.
    if (m_undoManager.canUndo() && m_processor != nullptr)
        m_processor->SignalHostStateDirty();
}

void LyraxNonAraEditorView::resized()
{
    // In an editor 600 high the strip takes 56 and the workspace 544. Below 56 the strip takes the
    // whole height and the workspace gets 0, never a negative height.
    const auto strip = std::min (toolbarHeight, getHeight());
    m_toolbar.setBounds (0, 0, getWidth(), strip);
    m_workspace->setBounds (0, strip, getWidth(), getHeight() - strip);
}
