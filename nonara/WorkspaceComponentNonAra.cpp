/*
 * Lays out the ruler, lanes, note editor and scrollbars and keeps them in step with the models. A
 * clip added to the pitch model becomes a view in a lane; the lane's change message then comes
 * back to changeListenerCallback, which sets the total time range. A timer polls the play head,
 * moves the markers and lets the visible range follow. Most of this rests on the note editor being
 * enabled, which EditorHasResults decides.
 */
#include "nonara/WorkspaceComponentNonAra.h"

#include "nonara/NonAraGlobalState.h"

namespace
{
bool sameKey (const SongDataModel::KeySignature& a, const SongDataModel::KeySignature& b)
{
    // The time counts too, so the same key starting at another place is a different signature.
    return a.time == b.time && a.keyName == b.keyName && a.modeName == b.modeName && a.keyType == b.keyType;
}
} // namespace

WorkspaceComponentNonAra::WorkspaceComponentNonAra (AppSettings& appSettings,
                                                    PlayHeadState& playHead,
                                                    ViewModel& viewModel,
                                                    PitchModel& pitchModel,
                                                    SongDataModel& songModel,
                                                    NonAraGlobalState& globalState,
                                                    NonAraNoteEditor::Parts noteEditorParts)
    : m_appSettings (appSettings),
      m_playHead (playHead),
      m_viewModel (viewModel),
      m_pitchModel (pitchModel),
      m_songModel (songModel),
      m_ruler (playHead, viewModel, songModel, false),
      m_barsHeader ("Bars", this, false),
      m_noteEditor (std::move (noteEditorParts.editor)),
      m_noteEditorHeader (std::move (noteEditorParts.header)),
      m_globalState (globalState),
      m_overlay (playHead, viewModel, songModel, m_ruler),
      m_horizontalScrollbar (std::move (noteEditorParts.horizontalScrollbar)),
      m_verticalScrollbar (std::move (noteEditorParts.verticalScrollbar)),
      m_captureOverlay (playHead),
      m_cache (globalState.waveformCacheNonAra)
{
    jassert (m_noteEditor != nullptr && m_noteEditorHeader != nullptr && m_horizontalScrollbar != nullptr
             && m_verticalScrollbar != nullptr);

    // Later children lie on top, so the overlay must be added after the ruler, the lanes and the
    // note editor that it draws over.
    addAndMakeVisible (m_ruler);
    addAndMakeVisible (m_barsHeader);
    addAndMakeVisible (m_lanesView);
    addAndMakeVisible (*m_noteEditor);
    addAndMakeVisible (*m_noteEditorHeader);
    addAndMakeVisible (m_overlay);
    addAndMakeVisible (*m_horizontalScrollbar);
    addAndMakeVisible (*m_verticalScrollbar);

    m_lanesView.setWheelTarget (m_noteEditor.get());

    m_viewModel.SetVerticalTotalRange (m_noteEditor->getVerticalTotal());
    m_viewModel.SetVerticalVisibleRange (m_noteEditor->getVerticalVisibleRange());

    m_pitchModel.addListener (this);
    m_viewModel.listeners.add (this);
    m_viewModel.setVisibleRange ({ 0.0, 4.0 });
    startTimer (timerIntervalMs);
}

WorkspaceComponentNonAra::~WorkspaceComponentNonAra()
{
    // Stopped first, because the callback uses the note editor and the overlays.
    stopTimer();
    // The scrollbars are declared after the note editor and so are destroyed before it; it has to
    // let go of them while they exist.
    m_noteEditor->DetachScrollbars();
    m_viewModel.listeners.remove (this);
    m_pitchModel.removeListener (this);

    m_lanes.clear();
    m_headers.clear();
    m_captureOverlay.hide();
}

//==============================================================================
void WorkspaceComponentNonAra::addTrack (const juce::String& track)
{
    const auto colour = juce::Colour::fromString (m_appSettings.GetClipColor());
    const TrackViewKey key { 0, track };

    if (m_lanes.count (key) == 0)
    {
        auto& lane = *(m_lanes[key] = std::make_unique<TrackView> (track, m_viewModel, m_pitchModel, m_cache, colour));
        lane.addChangeListener (this);
        m_lanesView.addAndMakeVisible (lane);
        // Adding a child does not lay out its parent, so the new lane gets its bounds from this
        // call.
        m_lanesView.resized();
    }

    if (m_headers.count (key) == 0)
    {
        auto& header = *(m_headers[key] = std::make_unique<AudioTrackHeader> (m_pitchModel, track, colour));
        // A child of the workspace and not of the lane container, because it sits in the left
        // column.
        addAndMakeVisible (header);
    }

    resized();
}

void WorkspaceComponentNonAra::setWorkingPartsEnabled (bool enabled)
{
    // The capture overlay is left out, so it is not disabled along with the rest. Disabling the
    // note editor also idles timerCallback and stops the lane container from forwarding gestures
    // to it.
    for (auto* part : std::initializer_list<juce::Component*> { &m_ruler, &m_barsHeader, &m_lanesView, m_noteEditor.get(),
                                                                m_noteEditorHeader.get(), &m_overlay,
                                                                m_horizontalScrollbar.get(), m_verticalScrollbar.get() })
        part->setEnabled (enabled);
}

void WorkspaceComponentNonAra::EditorHasResults (bool hasLayers)
{
    setWorkingPartsEnabled (hasLayers);

    // An overlay that is already showing is left alone, so a capture that is armed stays armed.
    if (! hasLayers && ! m_captureOverlay.isVisible())
    {
        m_captureOverlay.showIn (*this);
        m_captureOverlay.SetCaptureArmed (false);
    }
}

//==============================================================================
void WorkspaceComponentNonAra::onClipAdded (const juce::String track, const juce::String clip, double start, double end)
{
    // The first clip makes its lane here, since the loop below can only fill lanes that exist.
    if (m_lanes.empty())
        addTrack (track);

    for (auto& [key, lane] : m_lanes)
        if (lane->getTrackName() == editingTrack)
            lane->AddClip (m_globalState.getCaptureFile (clip), clip, start, end);
}

void WorkspaceComponentNonAra::onVisibleRangeChanged (const juce::Range<double>&)
{
    resized();
    // Needed besides the layout: a scroll changes no bounds, yet the lanes place their clips by
    // the visible range when painting.
    repaint();
}

void WorkspaceComponentNonAra::changeListenerCallback (juce::ChangeBroadcaster*)
{
    double largestEnd = 0.0;
    for (const auto& [key, lane] : m_lanes)
        largestEnd = std::max (largestEnd, lane->getLargestClipEnd());

    // The sender does not matter, as the end is taken over all the lanes: a last clip ending at
    // 12.5 s gives 0 to 13.5 s, and no clips give 0 to 1 s.
    m_viewModel.setTotalRange ({ 0.0, 1.0 + largestEnd });
    if (m_viewModel.visibleRange.isEmpty())
        m_viewModel.setVisibleRange ({ 0.0, 10.0 });

    resized();
}

void WorkspaceComponentNonAra::timerCallback()
{
    if (! m_noteEditor->isEnabled())
        return;

    const auto time = m_playHead.GetDisplayPlayheadTime();
    // A play head at rest costs nothing more than this comparison. The stored time starts at 0, so
    // a play head that has not left 0 moves nothing.
    if (time == m_lastPlayheadTime)
        return;
    m_lastPlayheadTime = time;

    m_overlay.placePlayheadMarker (time);
    m_ruler.placePlayheadMarker (time);

    if (m_noteEditor->isVisible())
    {
        // While the user holds a press the markers still move, but the view stays put.
        if (m_viewModel.userInteractionCount == 0)
            m_viewModel.updateVisibleRangeToShowTime (time, true);

        const auto& key = m_songModel.GetKeySignatureAtTime (time);
        // The header is only touched when the signature changes, not at every timer step.
        if (! sameKey (key, m_noteEditorHeader->getKeySignature()))
            m_noteEditorHeader->setKeySignature (key);
    }
}

//==============================================================================
void WorkspaceComponentNonAra::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The min and max calls keep sizes from going negative in a small window. At 1000 by 600 with
    // one lane, the middle column is 842 wide, the ruler 35 high and the lanes 80, which leaves
    // 473 for the note editor.
    const auto s = std::min (scrollbarSize, height);
    const auto left = std::min (leftColumnWidth, width);
    m_horizontalScrollbar->setBounds (left, height - s, (width - left) - std::min (scrollbarSize, width - left), s);

    const auto v = std::min (scrollbarSize, width);
    const auto column = std::min (leftColumnWidth, width - v);
    const auto main = width - v - column;
    const auto ruler = std::min (rulerHeight, height - s);
    const auto below = height - s - ruler; // what the lanes and the note editor share

    m_barsHeader.setBounds (0, 0, column, ruler);
    m_ruler.setBounds (column, 0, main, ruler);

    auto y = ruler;
    for (auto& [key, header] : m_headers)
    {
        // Uses the same height limit and the same clipping at the bottom as the lane container, so
        // the rows line up.
        const auto h = std::min (laneHeight, std::max (0, height - s - y));
        header->setBounds (0, y, column, h);
        // setBounds only calls resized when the size changes, hence the direct call.
        header->resized();
        y += h;
    }

    // Room for one lane is kept even when there is none, which is where the container shows its
    // hint. Many lanes can take all the space: ten want 800 pixels, and the note editor is left
    // with none.
    const auto lanes = std::min (below, std::max (1, (int) m_lanes.size()) * laneHeight);
    m_lanesView.setBounds (column, ruler, main, lanes);
    m_lanesView.resized();

    const auto editorTop = ruler + lanes;
    const auto editorHeight = below - lanes;
    m_noteEditorHeader->setBounds (0, editorTop, column, editorHeight);
    m_noteEditor->setBounds (column, editorTop, main, editorHeight);
    m_verticalScrollbar->setBounds (width - v, editorTop, v, editorHeight);

    // Starts at the same x and has the same width as the ruler, lanes and note editor, so one time
    // falls on one pixel column in all of them.
    m_overlay.setBounds (column, 0, main, height - s);
    if (m_captureOverlay.isVisible())
        m_captureOverlay.setBounds (column, 0, main, height - s);
}
