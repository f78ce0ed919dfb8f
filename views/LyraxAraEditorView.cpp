/*
 * Keeps the note editor, the toolbar and the play head in step with the ARA document. Host events
 * lead to EditTrack, updateTrackList or syncTrackAfterModelCommit, which bring m_editingTrack (a
 * name) and m_editedRegionSequence (the object behind it) into agreement and pass them on. Clip
 * changes during a host edit wait in m_pendingModelCommit for didEndEditing. In the other
 * direction, a change in the undo manager makes the view compare the notes with m_reportedNotes
 * and report clips that differ to the controller. The workspace must exist before the view listens
 * to the document and the editor view.
 */
#include "views/LyraxAraEditorView.h"

#include "ara/LyraxDocumentController.h"
#include "ara/TrackName.h"
#include "editor/TrackSelectorToolbarItem.h"
#include "model/GlobalState.h"
#include "model/core/Identifiers.h"
#include "model/core/NoteEventList.h"
#include "model/timeline/SongDataModelAra.h"
#include "platform/arakit/DocumentController.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
// A free function because the base class is constructed from its result, before m_controller is
// set.
LyraxDocumentController& controllerOf (arakit::EditorView& editorView)
{
    auto* controller = dynamic_cast<LyraxDocumentController*> (&editorView.getDocumentController());
    jassert (controller != nullptr); // the ARA view runs only on the plug-in's own controller
    return *controller;
}

// Endings of a clip's layer names, which read track, "|", clip id, ending.
constexpr const char* resultKinds[] = { ":midi", ":pitch", ":spec" };
} // namespace

LyraxAraEditorView::LyraxAraEditorView (juce::ValueTree uiState,
                                        arakit::EditorView& editorView,
                                        PlayHeadState& playHeadState,
                                        bool showLoopButton,
                                        LyraxLookAndFeel& sharedLookAndFeel,
                                        HostStateDirtySignal* processor,
                                        const WorkspaceNoteEditorMaker& makeNoteEditor)
    : LyraxEditorViewBase (uiState,
                           controllerOf (editorView),
                           playHeadState,
                           controllerOf (editorView).pitchModel,
                           controllerOf (editorView).keyboardState,
                           controllerOf (editorView).appSettings,
                           true,
                           showLoopButton,
                           sharedLookAndFeel,
                           processor),
      m_controller (controllerOf (editorView)),
      m_editorView (&editorView),
      m_document (m_controller.getDocument())
{
    // Must precede selectMusicalContext, which passes the context on to this model.
    m_songDataModel = m_controller.songModel.get();

    if (m_document != nullptr && ! m_document->getMusicalContexts().empty())
        selectMusicalContext (m_document->getMusicalContexts().front());

    m_playHeadState.setAraDocument (m_document);
    // selectMusicalContext is not called for a document without contexts; the play head is told of
    // the null context here.
    m_playHeadState.setMusicalContext (m_musicalContext);

    m_hiddenRegionSequences = m_editorView->getHiddenRegionSequences();

    const WorkspaceNoteEditorContext context { m_playHeadState, m_pitchModel, m_viewModel, *m_songDataModel,
                                               m_appSettings, m_commandManager, m_undoManager, m_keyboardState };
    m_workspace = std::make_unique<WorkspaceComponent> (context, makeNoteEditor, m_editorView, m_document,
                                                        &m_controller.waveformCache);
    // The ruler did not exist when the context was selected above, so it is told now.
    m_workspace->getBarTrack().SelectMusicalContext (m_musicalContext);
    addAndMakeVisible (*m_workspace);
    m_workspace->getNoteEditor().addListener (this);

    m_viewModel.mouseWheelAction = m_appSettings.properties->getIntValue (AppSettings::Keys::mouseWheelAction,
                                                                          AppSettings::Defaults::mouseWheelAction);
    // False, so that no track is opened while the view is still being constructed.
    updateTrackList (false);

    if (m_document != nullptr)
        m_document->addListener (this);
    m_editorView->addListener (this);
    m_undoManager.addChangeListener (this);
}

LyraxAraEditorView::~LyraxAraEditorView()
{
    // The view leaves the listener lists first, so that none of these calls back into it while the
    // parts below are taken down.
    m_playHeadState.listeners.remove (this);
    m_undoManager.removeChangeListener (this);
    m_workspace->getNoteEditor().removeListener (this);
    m_editorView->removeListener (this);
    if (m_document != nullptr)
        m_document->removeListener (this);

    // Also takes this view off the context's listeners. It runs while the workspace still exists,
    // so that the ruler lets go of the context too.
    selectMusicalContext (nullptr);
    m_playHeadState.setAraDocument (nullptr);
    m_workspace.reset();
}

//==============================================================================
bool LyraxAraEditorView::isHostEditing() const
{
    return m_controller.isHostEditingDocument();
}

bool LyraxAraEditorView::isActiveEditor() const
{
    // A view that is not inside an AudioProcessorEditor is never the active one.
    const auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    return editor != nullptr && m_globalState.activeEditorRegistry.getActiveEditor() == editor;
}

bool LyraxAraEditorView::isVisible (const arakit::RegionSequence* sequence) const
{
    return std::find (m_hiddenRegionSequences.begin(), m_hiddenRegionSequences.end(), sequence)
           == m_hiddenRegionSequences.end();
}

std::vector<arakit::RegionSequence*> LyraxAraEditorView::visibleRegionSequences() const
{
    std::vector<arakit::RegionSequence*> visible;
    if (m_document == nullptr)
        return visible;

    for (auto* sequence : m_document->getRegionSequences())
        if (isVisible (sequence))
            visible.push_back (sequence);

    return visible;
}

juce::String LyraxAraEditorView::clipIdOf (const arakit::PlaybackRegion* region) const
{
    return m_controller.GetPlaybackRegionUniqueID (region);
}

//==============================================================================
void LyraxAraEditorView::selectMusicalContext (arakit::MusicalContext* context)
{
    // The listener moves from the old context to the new one before the pointer changes, so the
    // view listens to one context at a time.
    if (context != m_musicalContext)
    {
        if (m_musicalContext != nullptr)
            m_musicalContext->removeListener (this);
        if (context != nullptr)
            context->addListener (this);

        m_musicalContext = context;

        if (m_workspace != nullptr)
            m_workspace->getBarTrack().SelectMusicalContext (context);

        // The play head converts loop points with the context the view shows.
        m_playHeadState.setMusicalContext (context);
    }

    // Outside the test above, so that the controller's song model is set to this view's context
    // even when that has not changed.
    if (auto* song = dynamic_cast<SongDataModelAra*> (m_songDataModel))
        song->selectMusicalContext (context);
}

void LyraxAraEditorView::willDestroyMusicalContext (arakit::MusicalContext* context)
{
    // Drops the pointer before the context goes. The view then has no context until a track is
    // opened, the host selects something or didAddMusicalContextToDocument supplies one.
    if (context == m_musicalContext)
        selectMusicalContext (nullptr);
}

void LyraxAraEditorView::didAddMusicalContextToDocument (arakit::Document*, arakit::MusicalContext* context)
{
    if (m_musicalContext == nullptr)
        selectMusicalContext (context);
}

//==============================================================================
void LyraxAraEditorView::updateTrackList (bool editFirstIfNone)
{
    // The document may be half changed during a host edit; didEndEditing calls this again.
    if (isHostEditing())
        return;

    const auto visible = visibleRegionSequences();

    // These names identify the tracks and are compared with m_editingTrack; the labels built below
    // are their counterparts for display, in the same order.
    juce::StringArray names;
    for (auto* sequence : visible)
        names.add (lyrax::ara::TrackName (sequence));

    if (editFirstIfNone && m_editingTrack.isEmpty() && ! names.isEmpty())
        EditTrack (names[0]);

    juce::StringArray displayNames;
    for (auto* sequence : visible)
        displayNames.add (lyrax::ara::DisplayName (sequence));

    juce::StringArray labels;
    for (int i = 0; i < displayNames.size(); ++i)
    {
        // Each name counts itself, so more than 1 means it is shared. "Vox" and "vox" with order
        // indexes 0 and 3 become "Vox (track 1)" and "vox (track 4)".
        int sharing = 0;
        for (const auto& other : displayNames)
            if (other.equalsIgnoreCase (displayNames[i]))
                ++sharing;

        const auto order = visible[static_cast<size_t> (i)]->getOrderIndex();
        labels.add (sharing > 1 ? displayNames[i] + " (track " + juce::String (static_cast<juce::int64> (order) + 1) + ")"
                                : displayNames[i]);
    }

    auto* selector = m_toolbar.factory.trackSelector;
    if (selector == nullptr)
        return;

    selector->SetTrackList (names, labels);

    // Ids are index + 1, because 0 stands for no selection in a juce::ComboBox. With three tracks
    // the ids are 1 to 3, and 4 remains when none matches. The search runs backwards, so the last
    // of several equal names is taken.
    auto selectedId = names.size() + 1;
    for (int i = names.size(); --i >= 0;)
    {
        if (names[i] == m_editingTrack)
        {
            selectedId = i + 1;
            break;
        }
    }
    // No notification, so that showing the current track is not mistaken for a choice by the user.
    selector->comboBox.setSelectedId (selectedId, juce::dontSendNotification);
}

//==============================================================================
arakit::RegionSequence* LyraxAraEditorView::resolveRegionSequence() const
{
    // Several tracks can share a name, so the order of the attempts matters: the sequence the host
    // selected, the one already edited, the first visible one with the exact name, then the first
    // that differs in case alone. Hidden sequences are not considered, and the result is null when
    // nothing matches.
    const auto visible = visibleRegionSequences();
    const auto isCandidate = [&] (arakit::RegionSequence* sequence) {
        // The pointer is looked up among the visible sequences before its name is read.
        return sequence != nullptr && std::find (visible.begin(), visible.end(), sequence) != visible.end()
               && lyrax::ara::TrackName (sequence) == m_editingTrack;
    };

    if (isCandidate (m_preferredRegionSequence))
        return m_preferredRegionSequence;
    if (isCandidate (m_editedRegionSequence))
        return m_editedRegionSequence;

    for (auto* sequence : visible)
        if (lyrax::ara::TrackName (sequence) == m_editingTrack)
            return sequence;

    for (auto* sequence : visible)
        if (lyrax::ara::TrackName (sequence).equalsIgnoreCase (m_editingTrack))
            return sequence;

    return nullptr;
}

void LyraxAraEditorView::EditTrack (const juce::String& trackName)
{
    // A track opened outside a restore replaces the one still awaited from the saved state;
    // otherwise a later commit would switch back to that.
    if (! m_restoringUiState)
        m_pendingTrackIdentity.clear();

    const auto name = PitchModel::SanatizeRegionSeqName (trackName);
    const auto trackChanged = name != m_editingTrack;

    if (trackChanged)
    {
        // Undo manager changes are not listened to while m_editingTrack and m_reportedNotes belong
        // to different tracks. The listener is added again at the end.
        m_undoManager.removeChangeListener (this);

        // Has to run before the assignment below, while m_editingTrack and the workspace still
        // agree on the old track.
        if (m_editingTrack.isNotEmpty())
            SaveUiToState();

        m_editingTrack = name;

        if (m_editingTrack.isNotEmpty())
        {
            m_pitchModel.RequestPitchNoteResultsIfNotAvailable (m_editingTrack);

            const auto index = m_pitchModel.GetIndexOfGroup (m_editingTrack);
            if (index >= 0 && m_pitchModel.IsShowingSpectrogram (index))
                m_pitchModel.RequestSpectrogramForTrackIfNotAvailable (m_editingTrack);
        }

        // No clip is given here; editTrackSelected calls the workspace a second time with the
        // selected clip.
        m_workspace->EditTrack (m_editingTrack, {});

        if (auto* selector = m_toolbar.factory.trackSelector)
            selector->SetEditingTrack (m_editingTrack);
    }

    // Done even when the name is the same, since another sequence of that name may have been
    // selected. Its clip ids then start from an empty map, so that syncEditingClipIDs records them
    // without renaming layers.
    auto* resolved = resolveRegionSequence();
    if (resolved != m_editedRegionSequence)
        m_clipIdsOfEditedTrack.clear();
    m_editedRegionSequence = resolved;
    syncEditingClipIDs();

    if (trackChanged)
    {
        // The ruler and the play head follow the context of the opened track; without a sequence
        // the document's first context serves, or none.
        if (resolved != nullptr)
            selectMusicalContext (resolved->getMusicalContext());
        else
            selectMusicalContext (m_document != nullptr && ! m_document->getMusicalContexts().empty()
                                      ? m_document->getMusicalContexts().front()
                                      : nullptr);

        // What the host reports from now on is measured against the new track's notes.
        recordReportedNotes();
    }

    tellEditedRegionSequence();
    refreshEditorHasResults();
    // Also reached when the track did not change and the listener was never removed; JUCE keeps a
    // listener in the list once, so adding it again has no effect.
    m_undoManager.addChangeListener (this);
}

void LyraxAraEditorView::tellEditedRegionSequence()
{
    // Remembered apart from m_editedRegionSequence, so that a removal can tell which sequence the
    // callback was last given.
    m_toldRegionSequence = m_editedRegionSequence;
    if (onEditedRegionSequenceChanged)
        onEditedRegionSequenceChanged (m_editedRegionSequence);
    m_playHeadState.displayTimeCache->needsRefresh = true;
}

void LyraxAraEditorView::refreshEditorHasResults()
{
    auto& noteEditor = m_workspace->getNoteEditor();
    OnEditorHasResults (noteEditor.HasLayers(), noteEditor.HasShownLayers());
}

void LyraxAraEditorView::RenameTrack (const juce::String& oldName, const juce::String& newName)
{
    if (m_editingTrack != oldName)
        return;

    // The new name is set in place. Going through this class's EditTrack would count as a switch
    // to another track, with its saving, requesting and opening.
    if (m_workspace->getEditingTrack() == oldName)
    {
        m_workspace->setEditingTrack (newName);
        m_workspace->getNoteEditor().RenameTrack (oldName, newName);
        m_workspace->getNoteEditorHeader().EditTrack (newName);

        // The row of the renamed track is found under its new name.
        if (m_workspace->getRegionSequenceViews().empty())
            m_workspace->requestRebuild();
    }

    // Assigned before saving, so that the state is saved with the new name in place.
    m_editingTrack = newName;
    SaveUiToState();
    refreshEditorHasResults();
}

NoteEditorInterface* LyraxAraEditorView::GetNotesEditor()
{
    return &m_workspace->getNoteEditor();
}

//==============================================================================
void LyraxAraEditorView::FollowDawSelectedTrack (bool follow, bool applyNow)
{
    m_followDawSelection = follow;
    m_appSettings.StoreAndSave (AppSettings::Keys::followDawSelection, follow);

    // The setting is stored in any case, but the selection is applied at once only in the active
    // editor.
    if (follow && applyNow && isActiveEditor())
        editTrackSelected (m_editorView->getViewSelection());
}

void LyraxAraEditorView::onNewSelection (const arakit::ViewSelection& selection)
{
    const auto& sequences = selection.getRegionSequences();
    const auto& regions = selection.getPlaybackRegions();

    arakit::MusicalContext* context = nullptr;
    // A selected sequence decides the context; a selected region is asked only when there is none.
    if (! sequences.empty())
        context = sequences.front()->getMusicalContext();
    else if (! regions.empty() && regions.front()->getRegionSequence() != nullptr)
        context = regions.front()->getRegionSequence()->getMusicalContext();

    if (context != nullptr && context != m_musicalContext)
        selectMusicalContext (context);

    if (const auto* range = selection.getTimeRange())
    {
        const auto start = static_cast<float> (range->start);
        // A negative duration gives an empty range: start 5 and duration -2 become 5 to 5.
        const auto end = static_cast<float> (std::max (range->start, range->start + range->duration));
        m_viewModel.setHostSelectedRange ({ start, std::max (start, end) });
    }

    // The context and the time range above are taken over by inactive editors too; the track and
    // the clip are not.
    if (! isActiveEditor())
        return;

    if (m_followDawSelection)
        return editTrackSelected (selection);

    // The track stays as it is and the last selected region supplies the clip, whereas
    // editTrackSelected uses the first.
    if (! regions.empty())
        m_workspace->EditTrack (m_editingTrack, clipIdOf (regions.back()));
}

void LyraxAraEditorView::editTrackSelected (const arakit::ViewSelection& selection)
{
    const auto& sequences = selection.getRegionSequences();
    const auto& regions = selection.getPlaybackRegions();

    arakit::RegionSequence* sequence = nullptr;
    if (! sequences.empty())
        sequence = sequences.front();
    else if (! regions.empty())
        sequence = regions.front()->getRegionSequence();

    if (sequence == nullptr)
        return;

    const auto trackName = lyrax::ara::TrackName (sequence);
    if (trackName.isEmpty())
        return;

    // Set for the length of this one call, so that resolveRegionSequence finds the selected track
    // among others of the same name.
    m_preferredRegionSequence = sequence;
    EditTrack (trackName);
    m_preferredRegionSequence = nullptr;

    // EditTrack has opened the track without a clip, so the selected one is passed on here.
    if (! regions.empty())
        m_workspace->EditTrack (m_editingTrack, clipIdOf (regions.front()));
}

//==============================================================================
void LyraxAraEditorView::syncEditingClipIDs()
{
    // Finds renamed clips by comparing each region's id with the one recorded for the same region
    // last time. A region not seen before is merely recorded, and one that has left the sequence
    // drops out because the map is built anew.
    std::map<arakit::PlaybackRegion*, juce::String> current;

    if (m_editedRegionSequence != nullptr)
    {
        auto& noteEditor = m_workspace->getNoteEditor();

        for (auto* region : m_editedRegionSequence->getPlaybackRegions())
        {
            const auto id = clipIdOf (region);
            const auto previous = m_clipIdsOfEditedTrack.find (region);

            if (previous != m_clipIdsOfEditedTrack.end() && previous->second != id)
            {
                const auto& oldId = previous->second;
                for (const auto* kind : resultKinds)
                {
                    const auto oldLayer = m_editingTrack + "|" + oldId + kind;
                    const auto newLayer = m_editingTrack + "|" + id + kind;
                    // When both names have a layer, the one under the new name gives way, so that
                    // the renaming below does not meet a name in use. For track "Vox" and an id
                    // changing from "a" to "b", "Vox|b:pitch" is removed if "Vox|a:pitch" exists.
                    if (noteEditor.HasLayer (oldLayer) && noteEditor.HasLayer (newLayer))
                        noteEditor.RemoveLayer (newLayer);
                }
                noteEditor.onClipRenamed (m_editingTrack, oldId, id);
            }

            current[region] = id;
        }
    }

    m_clipIdsOfEditedTrack = std::move (current);
}

void LyraxAraEditorView::syncTrackAfterModelCommit()
{
    // The awaited sequence may have been created by this very commit, so the search is repeated
    // each time until it succeeds.
    if (m_pendingTrackIdentity.isNotEmpty())
    {
        if (auto* sequence = m_controller.FindRegionSequenceForIdentity (m_pendingTrackIdentity))
        {
            // Both members are set before EditTrack: its lookup prefers m_editedRegionSequence,
            // which settles the choice between tracks of equal name.
            m_pendingTrackIdentity.clear();
            m_editedRegionSequence = sequence;
            EditTrack (lyrax::ara::TrackName (sequence));
        }
    }

    if (m_editedRegionSequence != nullptr)
    {
        // Clip ids come before the track's name, because the layers are still found under the old
        // m_editingTrack.
        syncEditingClipIDs();

        const auto sequenceName = lyrax::ara::TrackName (m_editedRegionSequence);
        if (sequenceName != m_editingTrack)
            RenameTrack (m_editingTrack, sequenceName);
    }

    auto& noteEditor = m_workspace->getNoteEditor();
    const auto track = noteEditor.GetTrackName();
    const auto index = m_pitchModel.GetIndexOfGroup (track);

    if (track.isNotEmpty() && index >= 0)
    {
        juce::StringArray clipNames;
        if (auto* callbacks = m_pitchModel.getDocControllerCallbacks())
            for (const auto& name : callbacks->onGetClipNamesForTrack (track))
                clipNames.add (name);

        // Removal waits until the loop over the layer names has finished.
        juce::StringArray toRemove;
        for (const auto& layerName : noteEditor.GetLayerNames())
        {
            const auto parts = PitchModel::GetLayerNameParts (layerName);
            if (parts.size() != 3)
                continue;

            // Clip names have the form "Vox|a", so the first two parts of a layer name lead back
            // to its clip. Names that do not have three parts are left alone.
            const auto clipName = parts[0] + "|" + parts[1];
            if (! clipNames.contains (clipName))
            {
                toRemove.add (layerName);
                continue;
            }

            if (! noteEditor.IsNoteLayer (layerName))
                continue;

            noteEditor.SetNoteLayerGroupIndex (layerName, juce::String (index));

            if (auto results = m_pitchModel.GetPitchNoteResultsForClip (clipName))
                if (results->notes != noteEditor.GetNoteLayerEvents (layerName))
                    noteEditor.TakeNoteResults (layerName, results);
        }

        for (const auto& layerName : toRemove)
            noteEditor.RemoveLayer (layerName);

        // Visibility is kept per track and applied to each of its clips, so that clips added by
        // this commit look like the others.
        const auto showMidi = m_pitchModel.getGroupPropertyBool (index, IDs::ShowMidi);
        const auto showNotes = m_pitchModel.IsShowingNotes (index);
        const auto showSpectrogram = m_pitchModel.IsShowingSpectrogram (index);

        for (const auto& clipName : clipNames)
        {
            noteEditor.ShowLayer (clipName + ":midi");
            if (! showMidi)
                noteEditor.HideLayer (clipName + ":midi");

            if (showNotes)
                noteEditor.ShowLayer (clipName + ":pitch");
            else
                noteEditor.HideLayer (clipName + ":pitch");

            if (showSpectrogram)
                noteEditor.ShowLayer (clipName + ":spec");
            else
                noteEditor.HideLayer (clipName + ":spec");
        }

        noteEditor.sendHasResultsNotificaiton (noteEditor.HasLayers(), noteEditor.HasShownLayers());
    }

    if (auto* selector = m_toolbar.factory.trackSelector)
        selector->SetEditingTrack (m_editingTrack);
    refreshEditorHasResults();
}

//==============================================================================
std::vector<juce::String> LyraxAraEditorView::clipNamesOfEditedTrack() const
{
    if (m_editingTrack.isEmpty())
        return {};
    return m_controller.getClipNamesForTrack (m_editingTrack);
}

// Sums up a note list so that two moments can be compared without keeping a copy of the notes. A
// null list gives the default description.
LyraxAraEditorView::ReportedNotes LyraxAraEditorView::describeNotes (const std::shared_ptr<NoteEventList>& notes)
{
    ReportedNotes described;
    if (notes == nullptr)
        return described;

    described.list = notes.get();
    described.changeStamp = notes->lastChangeMs.load (std::memory_order_relaxed);

    // Change stamps are milliseconds and can tie, and an edit may change a note in place:
    // the notes' fields decide as well.
    std::lock_guard<NoteEventList> lock (*notes);
    // The guard holds the list until the return, so the count and the hash describe the same
    // state.
    described.count = notes->events.size();

    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash] (const void* data, size_t size) {
        // Each byte is mixed in by xor and then multiplication, which makes the hash depend on the
        // order of the bytes as well as on their values.
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };

    for (const auto& note : notes->events)
    {
        // Fields are mixed one by one instead of the note as a block, which keeps padding bytes
        // out of the hash.
        mix (&note->startSecs, sizeof (note->startSecs));
        mix (&note->endSecs, sizeof (note->endSecs));
        mix (&note->note, sizeof (note->note));
        mix (&note->velocity, sizeof (note->velocity));
        mix (&note->startFrame, sizeof (note->startFrame));
        mix (&note->endFrame, sizeof (note->endFrame));
    }

    described.contentHash = hash;
    return described;
}

void LyraxAraEditorView::recordReportedNotes()
{
    // Sets the baseline without reporting anything. A clip that has no results yet is left out, so
    // it counts as changed once it has some.
    m_reportedNotes.clear();
    for (const auto& clipName : clipNamesOfEditedTrack())
        if (auto results = m_pitchModel.GetPitchNoteResultsForClip (clipName))
            m_reportedNotes[clipName] = describeNotes (results->notes);
}

void LyraxAraEditorView::reportChangedNotes()
{
    // Collected separately and swapped in at the end, so that clips no longer on the track are
    // forgotten.
    std::map<juce::String, ReportedNotes> seen;

    for (const auto& clipName : clipNamesOfEditedTrack())
    {
        auto results = m_pitchModel.GetPitchNoteResultsForClip (clipName);
        if (results == nullptr)
            continue;

        const auto now = describeNotes (results->notes);
        const auto before = m_reportedNotes.find (clipName);

        // A clip is reported when it is new to the record or when its description differs from the
        // recorded one.
        if (before == m_reportedNotes.end() || ! (before->second == now))
        {
            auto layerName = clipName;
            m_controller.OnNotesChanged (layerName);
        }

        seen[clipName] = now;
    }

    m_reportedNotes = std::move (seen);
}

void LyraxAraEditorView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &m_undoManager)
        return;

    // A change message does not say what was changed; the commands are refreshed and the notes
    // compared each time.
    m_commandManager.commandStatusChanged();
    reportChangedNotes();
}

//==============================================================================
void LyraxAraEditorView::OnEditorMouseDown (const juce::String& trackName)
{
    m_controller.OnClickInEditorWithTrack (trackName);
}

void LyraxAraEditorView::OnEditorHasResults (bool hasLayers, bool hasShownLayers)
{
    auto& workspace = *m_workspace;
    // The toolbar is not in this list, so it is not disabled along with the workspace when a track
    // has no layers.
    juce::Component* children[] = { &workspace.getBarTrack(), &workspace.getBarsHeader(),
                                    &workspace.getWaveformsView(), &workspace.getNoteEditor(),
                                    &workspace.getNoteEditorHeader(), &workspace.getOverlay(),
                                    &workspace.getHorizontalScrollbar(), &workspace.getVerticalScrollbar() };

    for (auto* child : children)
        child->setEnabled (hasLayers);

    // With layers that exist but are all hidden, the workspace stays enabled while the toolbar is
    // told false.
    m_toolbar.OnEditorHasResults (hasShownLayers, hasShownLayers);
}

void LyraxAraEditorView::appSettingsChanged()
{
    LyraxEditorViewBase::appSettingsChanged();
    // The view model holds its own copy of this setting, first read in the constructor.
    m_viewModel.mouseWheelAction = m_appSettings.properties->getIntValue (AppSettings::Keys::mouseWheelAction,
                                                                          AppSettings::Defaults::mouseWheelAction);
}

void LyraxAraEditorView::resized()
{
    // A view lower than the toolbar gives it the whole height and leaves the workspace with 0.
    const auto toolbarStrip = std::min (getHeight(), toolbarHeight);
    m_toolbar.setBounds (0, 0, getWidth(), toolbarStrip);
    m_workspace->setBounds (0, toolbarStrip, getWidth(), getHeight() - toolbarStrip);
}

//==============================================================================
void LyraxAraEditorView::onTrackClipsChanged()
{
    // While the host is editing, names and clips may not match yet, so the work is left to
    // didEndEditing.
    if (isHostEditing())
        m_pendingModelCommit = true;
    else
        syncTrackAfterModelCommit();
}

void LyraxAraEditorView::didEndEditing (arakit::Document*)
{
    // Read and cleared before the sync, so that a request made while it runs is kept for the next
    // end of an edit.
    const auto pending = m_pendingModelCommit;
    m_pendingModelCommit = false;

    // The track's name is compared as well, so that a rename is noticed without a clip change.
    const auto renamed = m_editedRegionSequence != nullptr && lyrax::ara::TrackName (m_editedRegionSequence) != m_editingTrack;
    if (pending || renamed)
        syncTrackAfterModelCommit();

    // After the sync, so that the list is matched against the track's new name.
    updateTrackList (true);
}

void LyraxAraEditorView::didAddRegionSequenceToDocument (arakit::Document*, arakit::RegionSequence*)
{
    updateTrackList (true);
}

void LyraxAraEditorView::didReorderRegionSequencesInDocument (arakit::Document*)
{
    updateTrackList (true);
}

void LyraxAraEditorView::willRemoveRegionSequenceFromDocument (arakit::Document*, arakit::RegionSequence* sequence)
{
    // The stored pointers to the sequence are dropped before it goes. m_editingTrack keeps its
    // name, so a sequence of that name can be resolved again later.
    if (sequence == m_editedRegionSequence)
    {
        m_editedRegionSequence = nullptr;
        m_clipIdsOfEditedTrack.clear();
    }

    if (sequence == m_preferredRegionSequence)
        m_preferredRegionSequence = nullptr;

    m_hiddenRegionSequences.erase (std::remove (m_hiddenRegionSequences.begin(), m_hiddenRegionSequences.end(), sequence),
                                   m_hiddenRegionSequences.end());

    // The callback is told null if this sequence was the last one it was given, so that its
    // receiver does not hold on to it.
    if (sequence == m_toldRegionSequence)
    {
        m_toldRegionSequence = nullptr;
        if (onEditedRegionSequenceChanged)
            onEditedRegionSequenceChanged (nullptr);
        m_playHeadState.displayTimeCache->needsRefresh = true;
    }

    updateTrackList (true);
}

void LyraxAraEditorView::onHideRegionSequences (const std::vector<arakit::RegionSequence*>& sequences)
{
    // Two empty lists are the one case skipped; any other list is taken over, even when it equals
    // the present one.
    if (m_hiddenRegionSequences.empty() && sequences.empty())
        return;

    m_hiddenRegionSequences = sequences;
    updateTrackList (true);
}
