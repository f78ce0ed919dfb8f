#pragma once

#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "noteeditor/TrackHeader.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/DocumentListener.h"
#include "platform/arakit/EditorView.h"
#include "views/AudioTrackHeaderAra.h"
#include "views/BarTrack.h"
#include "views/EditorOverlayComponent.h"
#include "views/RegionSequenceView.h"
#include "views/WaveformsView.h"
#include "views/WorkspaceNoteEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class WaveformCache;

/** Everything of the ARA editor window below the toolbar: a column of headers on the
    left and, over one shared time axis, the bar ruler, the row of the edited track with
    its clips and waveforms, and the note editor, with the overlay over the timeline
    column and the two scrollbars.

    It keeps the row in step with the host's document (rebuilding it once the host ends
    an editing cycle when a change arrived meanwhile), sets the ViewModel's total range
    from the clips shown, and places the play-head markers every 16 ms. Owned by the ARA
    editor view; the models, the editor view and the document outlive it. Message thread
    only.
*/
class WorkspaceComponent : public juce::Component,
                           public juce::ChangeListener,
                           private arakit::DocumentListener,
                           private arakit::EditorView::Listener,
                           private ViewModel::Listener,
                           private juce::Timer
{
public:
    /** Where rows and headers are kept: by order index, then by sequence. */
    struct RegionSequenceViewKey
    {
        int orderIndex = 0;
        arakit::RegionSequence* sequence = nullptr;

        bool operator<(const RegionSequenceViewKey& other) const
        {
            if (orderIndex != other.orderIndex)
                return orderIndex < other.orderIndex;
            return std::less<arakit::RegionSequence*>() (sequence, other.sequence);
        }
    };

    // Sizes of the layout, in pixels.
    static constexpr int headerColumnWidth = 146;
    static constexpr int rulerHeight = 35;
    static constexpr int scrollbarThickness = 12;
    static constexpr int rowHeight = WaveformsView::rowHeight;

    /** The period of the play-head timer, in milliseconds. */
    static constexpr int playheadTimerMilliseconds = 16;

    /** @param context       the models and managers of the editor view
        @param makeNoteEditor builds the note editor with its header and scrollbars
        @param editorView    the host's editor view of this editor instance; may be null
        @param document      the host's document
        @param waveformCache the document's waveform cache; may be null (no waveforms) */
    WorkspaceComponent (const WorkspaceNoteEditorContext& context,
                        const WorkspaceNoteEditorMaker& makeNoteEditor,
                        arakit::EditorView* editorView,
                        arakit::Document* document,
                        WaveformCache* waveformCache);
    ~WorkspaceComponent() override;

    /** Shows a track (an empty name shows none) and, when `clipName` is not empty, opens
        that clip in the note editor. */
    void EditTrack (const juce::String& trackName, const juce::String& clipName);

    /** Rebuilds the rows and headers from the document; nothing while they are built or
        while the host edits the document. */
    void rebuildRegionSequenceViews();

    /** Asks for the rows to be rebuilt: at once, or at the end of the host's editing cycle. */
    void requestRebuild();

    /** Drops the row and header of a region sequence that the host removes, lays out at
        once, and asks for a rebuild. */
    void removeRegionSequenceView (arakit::RegionSequence* sequence);

    const juce::String& getEditingTrack() const noexcept { return m_editingTrack; }
    void setEditingTrack (const juce::String& trackName) { m_editingTrack = trackName; }

    WorkspaceNoteEditor& getNoteEditor() noexcept { return *m_noteEditorParts.noteEditor; }
    WorkspaceNoteEditorHeader& getNoteEditorHeader() noexcept { return *m_noteEditorParts.header; }
    juce::Component& getHorizontalScrollbar() noexcept { return *m_noteEditorParts.horizontalScrollbar; }
    juce::Component& getVerticalScrollbar() noexcept { return *m_noteEditorParts.verticalScrollbar; }
    BarTrack& getBarTrack() noexcept { return m_barTrack; }
    TrackHeader& getBarsHeader() noexcept { return m_barsHeader; }
    WaveformsView& getWaveformsView() noexcept { return m_waveformsView; }
    EditorOverlayComponent& getOverlay() noexcept { return m_overlay; }

    /** The rows and their headers, by key. */
    const std::map<RegionSequenceViewKey, std::unique_ptr<RegionSequenceView>>& getRegionSequenceViews() const noexcept
    {
        return m_regionSequenceViews;
    }
    const std::map<RegionSequenceViewKey, std::unique_ptr<AudioTrackHeaderAra>>& getTrackHeaders() const noexcept
    {
        return m_trackHeaders;
    }

    /** How many times the rows were rebuilt. */
    int getRebuildCount() const noexcept { return m_rebuildCount; }

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The play-head timer's tick: places the markers when the play head moved. */
    void timerCallback() override;

private:
    void onVisibleRangeChanged (const juce::Range<double>& range) override;

    void didReorderRegionSequencesInDocument (arakit::Document*) override;
    void didAddRegionSequenceToDocument (arakit::Document*, arakit::RegionSequence*) override;
    void willRemoveRegionSequenceFromDocument (arakit::Document*, arakit::RegionSequence* sequence) override;
    void didEndEditing (arakit::Document*) override;
    void onHideRegionSequences (const std::vector<arakit::RegionSequence*>& sequences) override;

    bool isHostEditing() const;
    void updateTotalTimeRange();
    void updateTotalRangeAndLayout();

    PlayHeadState& m_playHeadState;
    ViewModel& m_viewModel;
    PitchModel& m_pitchModel;
    SongDataModel& m_songDataModel;
    arakit::EditorView* m_editorView;
    arakit::Document* m_document;
    BarTrack m_barTrack;
    TrackHeader m_barsHeader;
    WaveformsView m_waveformsView;
    WorkspaceNoteEditorParts m_noteEditorParts;
    EditorOverlayComponent m_overlay;
    juce::String m_editingTrack;
    double m_lastPlayheadTime = 0.0;
    bool m_rowsBuilt = false;
    std::vector<arakit::RegionSequence*> m_hiddenRegionSequences;
    WaveformCache* m_waveformCache;
    std::map<RegionSequenceViewKey, std::unique_ptr<AudioTrackHeaderAra>> m_trackHeaders;
    std::map<RegionSequenceViewKey, std::unique_ptr<RegionSequenceView>> m_regionSequenceViews;
    int m_rebuildCount = 0;

    JUCE_DECLARE_NON_COPYABLE (WorkspaceComponent)
};
