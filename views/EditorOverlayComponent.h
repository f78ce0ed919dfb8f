#pragma once

#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "views/BarLineDrawer.h"
#include "views/BarTrack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The transparent layer over the ruler and the track rows that draws what crosses them
    all: the bar, beat and subdivision grid, the selected time range, the shade outside
    the loop with the loop's boundary lines, and the play-head line.

    Grid lines are drawn below the ruler's top 34 pixels and thinned as the user zooms
    out, so that subdivisions stay about 12 pixels apart or more. It takes no mouse input.
    Owned by a workspace, which gives it the bounds of the timeline column; the ruler and
    the models must outlive it. Message thread only.
*/
class EditorOverlayComponent : public juce::Component,
                               private ViewModel::Listener,
                               private PlayHeadState::Listener
{
public:
    /** The play-head line, drawn below the ruler's top. */
    class PlayheadMarkerComponent : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    /** Width of the play-head line component, in pixels. */
    static constexpr int playheadMarkerWidth = 4;

    /** Grid lines start below this many pixels from the top (the ruler's upper part). */
    static constexpr int gridTop = 34;

    /** Subdivisions closer than this many pixels are halved in number. */
    static constexpr double smallestSubdivisionSpacing = 12.0;

    EditorOverlayComponent (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, BarTrack& ruler);
    ~EditorOverlayComponent() override;

    /** Shows the play-head line at `seconds`: 4 pixels wide, as high as the overlay, its
        left edge one pixel left of the time's truncated place. Hidden while the time
        cannot be placed (no width, no visible length, a time that is not finite).
        The workspaces' play-head timers call it. */
    void placePlayheadMarker (double seconds);

    void paint (juce::Graphics&) override;
    void resized() override;

    const BarLineDrawer& getGridDrawer() const noexcept { return m_gridDrawer; }
    PlayheadMarkerComponent& getPlayheadMarker() noexcept { return m_playheadMarker; }

private:
    // PlayHeadState::Listener
    void onLoopRangeChanged (const juce::Range<float>& range) override;
    void onLoopEnableChanged (bool isLooping) override;

    // ViewModel::Listener
    void onVisibleRangeChanged (const juce::Range<double>& range) override;
    void onSelectedRangeChanged (const juce::Range<float>& range) override;
    void onHostSelectedRangeChanged (const juce::Range<float>& range) override;

    void paintGrid (juce::Graphics& g, double x0);
    void paintSelection (juce::Graphics& g, double x0) const;
    void paintLoop (juce::Graphics& g, double x0) const;

    PlayHeadState& m_playHead;
    ViewModel& m_viewModel;
    SongDataModel& m_song;
    BarTrack& m_ruler;
    BarLineDrawer m_gridDrawer;
    PlayheadMarkerComponent m_playheadMarker;
    juce::Range<float> m_selectedRange; // seconds

    std::vector<SongDataModel::BarInfo> m_beats; // reused by every paint

    JUCE_DECLARE_NON_COPYABLE (EditorOverlayComponent)
};
