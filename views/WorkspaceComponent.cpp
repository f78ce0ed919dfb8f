/*
 * Lays out the ruler, rows, note editor and scrollbars, and keeps them in step with the host's
 * document, the ViewModel and the play head. Document callbacks and EditTrack go through
 * requestRebuild, which clears m_rowsBuilt and tries rebuildRegionSequenceViews; while the host is
 * editing, that returns early, and the cleared flag leaves the work to didEndEditing. A rebuild
 * picks a sequence named m_editingTrack, stores its row and header under the same key in two maps,
 * derives the total range from the row and ends with a layout. A timer moves the play-head markers
 * separately.
 */
#include "views/WorkspaceComponent.h"

#include "ara/LyraxDocumentController.h"
#include "ara/TrackName.h"
#include "platform/arakit/DocumentController.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A row's colour: the sequence's own, else light grey. */
juce::Colour rowColour (const arakit::RegionSequence& sequence)
{
    const auto& colour = sequence.getColour();
    return colour.has_value() ? LyraxDocumentController::colourFromHost (*colour) : juce::Colours::lightgrey;
}

bool sameKey (const SongDataModel::KeySignature& a, const SongDataModel::KeySignature& b)
{
    // The start time counts too: the same key starting again at another time is a different
    // signature here.
    return a.time == b.time && a.keyName == b.keyName && a.modeName == b.modeName && a.keyType == b.keyType;
}

juce::Range<double> selectionRange (const arakit::TimeRange& range)
{
    // A negative duration collapses to an empty range at the start: start 5 with duration -2 gives
    // 5 to 5.
    return { range.start, std::max (range.start, range.start + range.duration) };
}
} // namespace

// Members are built in declaration order, so m_barTrack exists before the bars header takes its
// address and the overlay its reference. Keep it declared ahead of both.
WorkspaceComponent::WorkspaceComponent (const WorkspaceNoteEditorContext& context,
                                        const WorkspaceNoteEditorMaker& makeNoteEditor,
                                        arakit::EditorView* editorView,
                                        arakit::Document* document,
                                        WaveformCache* waveformCache)
    : m_playHeadState (context.playHeadState),
      m_viewModel (context.viewModel),
      m_pitchModel (context.pitchModel),
      m_songDataModel (context.songDataModel),
      m_editorView (editorView),
      m_document (document),
      m_barTrack (context.playHeadState, context.viewModel, context.songDataModel, true),
      m_barsHeader ("Bars", &m_barTrack, false),
      m_noteEditorParts (makeNoteEditor (context)),
      m_overlay (context.playHeadState, context.viewModel, context.songDataModel, m_barTrack),
      m_waveformCache (waveformCache)
{
    // The maker has to fill all four parts, since they are dereferenced without a null test from
    // here on.
    jassert (m_noteEditorParts.noteEditor != nullptr && m_noteEditorParts.header != nullptr
             && m_noteEditorParts.horizontalScrollbar != nullptr && m_noteEditorParts.verticalScrollbar != nullptr);

    auto& noteEditor = *m_noteEditorParts.noteEditor;

    // The order of adding is the order of stacking: the overlay lies over the ruler, the rows and
    // the note editor, and the scrollbars lie over the overlay.
    addAndMakeVisible (m_barTrack);
    addAndMakeVisible (m_barsHeader);
    addAndMakeVisible (m_waveformsView);
    addAndMakeVisible (noteEditor);
    addAndMakeVisible (*m_noteEditorParts.header);
    addAndMakeVisible (m_overlay);
    addAndMakeVisible (*m_noteEditorParts.horizontalScrollbar);
    addAndMakeVisible (*m_noteEditorParts.verticalScrollbar);

    m_barTrack.setWheelTarget (&noteEditor);
    m_waveformsView.setNoteEditor (&noteEditor);

    const auto verticalVisible = noteEditor.GetVerticalVisibleRange();
    m_viewModel.SetVerticalTotalRange (noteEditor.GetVerticalTotal());
    m_viewModel.SetVerticalVisibleRange ({ verticalVisible.getStart(),
                                           std::max (verticalVisible.getStart(), verticalVisible.getEnd()) });

    // Registered only after the parts exist and are children, because the callbacks lay them out
    // through resized().
    m_viewModel.listeners.add (this);
    if (m_document != nullptr)
        m_document->addListener (this);
    if (m_editorView != nullptr)
        m_editorView->addListener (this);

    // No track is set yet, so this first build makes no row; unless the host is editing, it still
    // sets the total range to 0 to 1 and does a layout.
    m_rowsBuilt = false;
    rebuildRegionSequenceViews();

    // The host's time selection, when there is one, decides what is in view at first. This comes
    // after the build so that it replaces the 0 to 10 fallback that the build may have set.
    const auto* hostRange = m_editorView != nullptr ? m_editorView->getViewSelection().getTimeRange() : nullptr;
    m_viewModel.setVisibleRange (hostRange != nullptr ? selectionRange (*hostRange) : juce::Range<double> (0.0, 4.0));

    startTimer (playheadTimerMilliseconds);
}

WorkspaceComponent::~WorkspaceComponent()
{
    // The timer and the listeners go first, so that no callback can reach rows that are being
    // taken down.
    stopTimer();

    m_viewModel.listeners.remove (this);
    if (m_editorView != nullptr)
        m_editorView->removeListener (this);
    if (m_document != nullptr)
        m_document->removeListener (this);

    // The rows are children of m_waveformsView and detach from it as they are destroyed, so they
    // are dropped while it is still whole.
    m_regionSequenceViews.clear();
    m_trackHeaders.clear();
}

//==============================================================================
bool WorkspaceComponent::isHostEditing() const
{
    return m_document != nullptr && m_document->getDocumentController().isHostEditingDocument();
}

void WorkspaceComponent::requestRebuild()
{
    // Clearing the flag lets the call below pass its guard. If the host is editing, the flag stays
    // clear and the rebuild happens in didEndEditing.
    m_rowsBuilt = false;
    rebuildRegionSequenceViews();
}

void WorkspaceComponent::rebuildRegionSequenceViews()
{
    if (m_rowsBuilt || isHostEditing())
        return;

    ++m_rebuildCount;

    // Headers are children of this component and are detached by hand; a row detaches itself from
    // m_waveformsView in its destructor.
    for (auto& entry : m_trackHeaders)
        removeChildComponent (entry.second.get());
    m_trackHeaders.clear();
    m_regionSequenceViews.clear();

    if (m_document != nullptr && m_editingTrack.isNotEmpty())
    {
        // The loop stops at the first visible match, so there is at most one row. With two
        // sequences of the same name the first one listed is shown; if that one is hidden, the
        // second takes its place.
        for (auto* sequence : m_document->getRegionSequences())
        {
            const auto hidden = std::find (m_hiddenRegionSequences.begin(), m_hiddenRegionSequences.end(), sequence)
                                != m_hiddenRegionSequences.end();
            if (hidden || lyrax::ara::TrackName (sequence) != m_editingTrack)
                continue;

            // The order index is the one at build time and is not updated afterwards, which is why
            // removal searches by the sequence pointer.
            const RegionSequenceViewKey key { sequence->getOrderIndex(), sequence };

            auto row = std::make_unique<RegionSequenceView> (m_editorView, m_viewModel, sequence, m_waveformCache,
                                                             rowColour (*sequence));
            // A change message from the row arrives in changeListenerCallback, which works out the
            // total range again.
            row->addChangeListener (this);
            m_waveformsView.addAndMakeVisible (*row);
            m_regionSequenceViews[key] = std::move (row);

            auto header = std::make_unique<AudioTrackHeaderAra> (m_pitchModel, sequence);
            addAndMakeVisible (*header);
            m_trackHeaders[key] = std::move (header);
            break;
        }
    }

    updateTotalTimeRange();
    if (m_viewModel.visibleRange.isEmpty())
        m_viewModel.setVisibleRange ({ 0.0, 10.0 });

    resized();
    m_waveformsView.repaint();
    // Set even when no sequence matched, so further calls return at once until requestRebuild
    // clears the flag.
    m_rowsBuilt = true;
}

void WorkspaceComponent::removeRegionSequenceView (arakit::RegionSequence* sequence)
{
    // Found by the sequence: its order index may have changed since the row was keyed.
    const auto keyed = [sequence] (const auto& entry) { return entry.first.sequence == sequence; };

    if (auto row = std::find_if (m_regionSequenceViews.begin(), m_regionSequenceViews.end(), keyed);
        row != m_regionSequenceViews.end())
        m_regionSequenceViews.erase (row);

    // The header goes with its row: nothing may paint it once its sequence is gone.
    if (auto header = std::find_if (m_trackHeaders.begin(), m_trackHeaders.end(), keyed); header != m_trackHeaders.end())
    {
        removeChildComponent (header->second.get());
        m_trackHeaders.erase (header);
    }

    resized();
    m_waveformsView.repaint();
    // During an editing cycle this only marks the rows as out of date; the rebuild at its end may
    // then find another sequence of the same name.
    requestRebuild();
}

void WorkspaceComponent::EditTrack (const juce::String& trackName, const juce::String& clipName)
{
    auto& noteEditor = *m_noteEditorParts.noteEditor;

    // The name is stored before the rebuild because the rebuild filters by it. For the track
    // already stored, all of this is skipped and only the clip below is opened.
    if (trackName != m_editingTrack)
    {
        m_editingTrack = trackName;
        requestRebuild();
        m_noteEditorParts.header->EditTrack (trackName);
        noteEditor.EditTrack (trackName);
    }

    if (clipName.isNotEmpty())
        noteEditor.EditClip (clipName);
}

//==============================================================================
void WorkspaceComponent::updateTotalTimeRange()
{
    // Starts at 0, so without rows the total range is 0 to 1; a row ending at 12.5 gives 0 to
    // 13.5.
    double end = 0.0;
    for (const auto& entry : m_regionSequenceViews)
        end = std::max (end, entry.second->getEndTime());

    m_viewModel.setTotalRange ({ 0.0, end + 1.0 });
}

void WorkspaceComponent::updateTotalRangeAndLayout()
{
    // Refreshes the range from the rows that stand, without rebuilding them, for when clips moved
    // or changed length.
    updateTotalTimeRange();
    if (m_viewModel.visibleRange.isEmpty())
        m_viewModel.setVisibleRange ({ 0.0, 10.0 });
    resized();
}

void WorkspaceComponent::resized()
{
    const auto width = std::max (0, getWidth());
    const auto height = std::max (0, getHeight());

    // Each band takes at most what is left, so no size goes negative. At 800 by 600 the header
    // column is 146 wide, the timeline 642 and the space below the ruler 553 high; at a width of
    // 100 the header shrinks to 88 and the timeline to 0.
    const auto horizontalThickness = std::min (height, scrollbarThickness);
    const auto verticalThickness = std::min (width, scrollbarThickness);
    const auto headerWidth = std::min (width - verticalThickness, headerColumnWidth);
    const auto rulerBand = std::min (height - horizontalThickness, rulerHeight);
    const auto timelineWidth = std::max (0, width - headerWidth - verticalThickness);
    const auto belowRuler = std::max (0, height - horizontalThickness - rulerBand);

    const auto rowCount = static_cast<int> (m_regionSequenceViews.size());
    // Room for one row is kept even when there is none, so the note editor does not jump as a
    // track is opened; the band is cut to the space below the ruler.
    const auto rowsHeight = std::min (std::max (rowHeight, rowHeight * rowCount), belowRuler);
    const auto noteTop = rulerBand + rowsHeight;
    const auto noteHeight = std::max (0, belowRuler - rowsHeight);

    const auto scrollbarX = std::min (width, headerColumnWidth);
    const auto scrollbarSpace = width - scrollbarX;
    m_noteEditorParts.horizontalScrollbar->setBounds (scrollbarX, height - horizontalThickness,
                                                      scrollbarSpace - std::min (scrollbarSpace, scrollbarThickness),
                                                      horizontalThickness);

    m_barsHeader.setBounds (0, 0, headerWidth, rulerBand);

    auto headerY = rulerBand;
    for (auto& entry : m_trackHeaders)
    {
        // Headers stack downwards, and one that would pass the horizontal scrollbar's top edge is
        // cut short, down to a height of 0.
        const auto headerHeight = std::max (0, std::min (rowHeight, rulerBand + belowRuler - headerY));
        entry.second->setBounds (0, headerY, headerWidth, headerHeight);
        entry.second->resized();
        headerY += headerHeight;
    }

    m_noteEditorParts.header->setBounds (0, noteTop, headerWidth, noteHeight);
    m_barTrack.setBounds (headerWidth, 0, timelineWidth, rulerBand);
    m_waveformsView.setBounds (headerWidth, rulerBand, timelineWidth, rowsHeight);
    // setBounds calls resized() only when the size changes. After a scroll or a rebuild the bounds
    // are often the same, so the rows need this explicit call to be placed again.
    m_waveformsView.resized();
    m_noteEditorParts.verticalScrollbar->setBounds (width - verticalThickness, noteTop, verticalThickness, noteHeight);
    m_noteEditorParts.noteEditor->setBounds (headerWidth, noteTop, timelineWidth, noteHeight);
    m_overlay.setBounds (headerWidth, 0, timelineWidth, height - horizontalThickness);
}

//==============================================================================
void WorkspaceComponent::timerCallback()
{
    auto& noteEditor = *m_noteEditorParts.noteEditor;
    // Returns before the time is stored, so a move made while the editor is disabled is picked up
    // once it is enabled.
    if (! noteEditor.isEnabled())
        return;

    const auto time = m_playHeadState.GetDisplayPlayheadTime();
    // An exact comparison is intended: any change moves the markers, and a resting play head costs
    // nothing.
    if (time == m_lastPlayheadTime)
        return;
    m_lastPlayheadTime = time;

    m_overlay.placePlayheadMarker (time);
    m_barTrack.placePlayheadMarker (time);

    if (noteEditor.isVisible())
    {
        // The view does not scroll after the play head while a user interaction is counted.
        if (m_viewModel.userInteractionCount == 0)
            m_viewModel.updateVisibleRangeToShowTime (time, false);

        const auto& key = m_songDataModel.GetKeySignatureAtTime (time);
        auto& header = *m_noteEditorParts.header;
        // Setting a key repaints the keyboard column, so it is done only on a change and not at
        // each tick.
        if (! sameKey (key, header.getKeySignature()))
            header.setKeySignature (key);
    }
}

void WorkspaceComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateTotalRangeAndLayout();
}

void WorkspaceComponent::onVisibleRangeChanged (const juce::Range<double>&)
{
    resized();
    repaint();
}

void WorkspaceComponent::didReorderRegionSequencesInDocument (arakit::Document*)
{
    // A new order can change which of several sequences of the same name comes first, as well as
    // the keys.
    requestRebuild();
}

void WorkspaceComponent::didAddRegionSequenceToDocument (arakit::Document*, arakit::RegionSequence*)
{
    requestRebuild();
}

void WorkspaceComponent::willRemoveRegionSequenceFromDocument (arakit::Document*, arakit::RegionSequence* sequence)
{
    // The pointer leaves the hidden list as well; otherwise a later sequence at the same address
    // would count as hidden.
    m_hiddenRegionSequences.erase (std::remove (m_hiddenRegionSequences.begin(), m_hiddenRegionSequences.end(), sequence),
                                   m_hiddenRegionSequences.end());
    removeRegionSequenceView (sequence);
}

void WorkspaceComponent::didEndEditing (arakit::Document*)
{
    rebuildRegionSequenceViews();
    // Runs even when the rows were up to date, since clips may have moved during the cycle.
    updateTotalRangeAndLayout();
}

void WorkspaceComponent::onHideRegionSequences (const std::vector<arakit::RegionSequence*>& sequences)
{
    // Nothing was hidden and nothing is now, so a rebuild would change nothing. Otherwise the new
    // list replaces the old one entirely.
    if (m_hiddenRegionSequences.empty() && sequences.empty())
        return;

    m_hiddenRegionSequences = sequences;
    requestRebuild();
}
