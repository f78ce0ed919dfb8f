#pragma once

#include "editor/LyraxEditorViewBase.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/DocumentListener.h"
#include "platform/arakit/EditorView.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/MusicalContextListener.h"
#include "views/WorkspaceComponent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class LyraxDocumentController;
class NoteEventList;

/** The editor view of ARA mode: the toolbar over the workspace of the edited track.

    It decides which host track (region sequence) is edited: it lists the tracks the
    host does not hide in the toolbar's track selector, with labels a user can tell
    apart; it switches the edited track when the user picks another, and, while following
    the host's selection is on and this editor is the document's active one, when the
    user selects a track or clip in the host; it remembers the edited track in the UI
    state tree in a form that survives renames, duplicate names, reordering and tracks
    made later, and finds it again on reopening. It keeps the note editor's layer names
    in step with clip IDs, re-synchronises the edited track after the host committed
    changes, and tells the host about every clip whose notes the user's edits changed.

    Built by the editor shell when the processor is bound to an ARA document in the
    editor view role; the document controller (the document's GlobalState) and the
    host's editor view outlive it. Message thread only.
*/
class LyraxAraEditorView : public LyraxEditorViewBase,
                           public arakit::MusicalContextListener,
                           private arakit::DocumentListener,
                           private arakit::EditorView::Listener
{
public:
    /** The height of the toolbar strip, in pixels. */
    static constexpr int toolbarHeight = 56;

    /** @param uiState         the editor's UI state tree (a copy of the processor's)
        @param editorView      the host's editor view of this instance; its document
                               controller is the plug-in's LyraxDocumentController
        @param showLoopButton  the toolbar shows the loop button
        @param processor       told when the host should save the state again; may be null
        @param makeNoteEditor  builds the workspace's note editor with its header and
                               scrollbars */
    LyraxAraEditorView (juce::ValueTree uiState,
                        arakit::EditorView& editorView,
                        PlayHeadState& playHeadState,
                        bool showLoopButton,
                        LyraxLookAndFeel& sharedLookAndFeel,
                        HostStateDirtySignal* processor,
                        const WorkspaceNoteEditorMaker& makeNoteEditor);
    ~LyraxAraEditorView() override;

    /** Makes a musical context (or none) the one the ruler, the song timeline and the
        play head follow. */
    void selectMusicalContext (arakit::MusicalContext* context);

    /** Refills the track selector (nothing while the host edits the document); with
        `editFirstIfNone`, edits the first listed track when no track is edited. */
    void updateTrackList (bool editFirstIfNone);

    /** Edits the track (and opens the clip) that a host selection names. */
    void editTrackSelected (const arakit::ViewSelection& selection);

    /** Keeps the note editor's layer names in step with the clip IDs of the edited
        region sequence. */
    void syncEditingClipIDs();

    /** Brings the edited track in line after the host committed changes to its clips. */
    void syncTrackAfterModelCommit();

    // LyraxEditorViewBase
    void SaveUiToState() override;
    void RestoreUiFromState() override;
    void EditTrack (const juce::String& trackName) override;
    void RenameTrack (const juce::String& oldName, const juce::String& newName) override;
    void OnColorSchemeChanged() override {}
    NoteEditorInterface* GetNotesEditor() override;
    void FollowDawSelectedTrack (bool follow, bool applyNow) override;
    void appSettingsChanged() override;
    void OnEditorMouseDown (const juce::String& trackName) override;
    void OnEditorHasResults (bool hasLayers, bool hasShownLayers) override;
    void onTrackClipsChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    // The host's musical context.
    void willDestroyMusicalContext (arakit::MusicalContext* context) override;

    /** Told the region sequence of the edited track whenever it changes (null when none);
        the editor shell keeps it for the processor's play-head display. */
    std::function<void (arakit::RegionSequence*)> onEditedRegionSequenceChanged;

    WorkspaceComponent& getWorkspace() noexcept { return *m_workspace; }
    arakit::RegionSequence* getEditedRegionSequence() const noexcept { return m_editedRegionSequence; }
    arakit::MusicalContext* getMusicalContext() const noexcept { return m_musicalContext; }
    LyraxDocumentController& getDocumentController() const noexcept { return m_controller; }

    /** Reads a range stored as two numbers joined by "|"; a missing or unparsable part
        reads as 0, and the range runs from the first to the larger of both. */
    static juce::Range<double> rangeFromVar (const juce::var& value);

private:
    void onHideRegionSequences (const std::vector<arakit::RegionSequence*>& sequences) override;
    void onNewSelection (const arakit::ViewSelection& selection) override;

    void didAddMusicalContextToDocument (arakit::Document*, arakit::MusicalContext* context) override;
    void didReorderRegionSequencesInDocument (arakit::Document*) override;
    void didAddRegionSequenceToDocument (arakit::Document*, arakit::RegionSequence*) override;
    void willRemoveRegionSequenceFromDocument (arakit::Document*, arakit::RegionSequence* sequence) override;
    void didEndEditing (arakit::Document*) override;

    bool isHostEditing() const;
    bool isActiveEditor() const;
    bool isVisible (const arakit::RegionSequence* sequence) const;
    std::vector<arakit::RegionSequence*> visibleRegionSequences() const;
    arakit::RegionSequence* resolveRegionSequence() const;
    void tellEditedRegionSequence();
    juce::String clipIdOf (const arakit::PlaybackRegion* region) const;
    void refreshEditorHasResults();

    /** The names of the tracks that the document's open editors edit. */
    juce::StringArray tracksEditedByOpenEditors() const;

    // Telling the host about note edits.
    struct ReportedNotes
    {
        const NoteEventList* list = nullptr;
        std::uint32_t changeStamp = 0;
        size_t count = 0;
        std::uint64_t contentHash = 0;

        bool operator== (const ReportedNotes& other) const
        {
            return list == other.list && changeStamp == other.changeStamp && count == other.count
                   && contentHash == other.contentHash;
        }
    };
    static ReportedNotes describeNotes (const std::shared_ptr<NoteEventList>& notes);
    std::vector<juce::String> clipNamesOfEditedTrack() const;
    void recordReportedNotes();
    void reportChangedNotes();

    LyraxDocumentController& m_controller;
    std::unique_ptr<WorkspaceComponent> m_workspace;
    arakit::EditorView* m_editorView;
    arakit::Document* m_document;
    arakit::RegionSequence* m_editedRegionSequence = nullptr;
    arakit::RegionSequence* m_preferredRegionSequence = nullptr;
    bool m_pendingModelCommit = false;
    bool m_restoringUiState = false;
    juce::String m_pendingTrackIdentity;
    std::map<arakit::PlaybackRegion*, juce::String> m_clipIdsOfEditedTrack;
    arakit::MusicalContext* m_musicalContext = nullptr;
    std::vector<arakit::RegionSequence*> m_hiddenRegionSequences;
    arakit::RegionSequence* m_toldRegionSequence = nullptr; // what onEditedRegionSequenceChanged last heard
    std::map<juce::String, ReportedNotes> m_reportedNotes;  // by clip name, as last told to the host

    JUCE_DECLARE_NON_COPYABLE (LyraxAraEditorView)
};
