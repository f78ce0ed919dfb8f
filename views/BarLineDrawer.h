#pragma once

#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a component that draws the bar grid up to date: repaints it when the song's
    beats, the visible range or the zoom reference point change, and when the snapping
    changes if asked to. Holds the grid's three colours, which its component computes
    and draws with.

    Registers with the three models it is given, which must outlive it. Message thread
    only.
*/
class BarLineDrawer : public PlayHeadState::Listener,
                      public ViewModel::Listener,
                      public SongDataModel::Listener
{
public:
    BarLineDrawer (juce::Component& target,
                   ViewModel& viewModel,
                   PlayHeadState& playHead,
                   SongDataModel& song,
                   bool repaintOnSnappingChange);
    ~BarLineDrawer() override;

    /** Derives the bar, beat and subdivision colours from the grid-line colour: its
        alpha scaled by 0.95, 0.6 and 0.32. */
    void updateColours (juce::Colour gridLine);

    juce::Colour getBarColour() const noexcept { return m_barColour; }
    juce::Colour getBeatColour() const noexcept { return m_beatColour; }
    juce::Colour getSubdivisionColour() const noexcept { return m_subdivisionColour; }

    // SongDataModel::Listener
    void onBeatsChanged() override;
    void onSnappingChanged() override;

    // ViewModel::Listener
    void onVisibleRangeChanged (const juce::Range<double>& range) override;
    void onZoomRefPointChanged (ViewModel::ZoomRefPoint point) override;

private:
    juce::Component& m_target;
    ViewModel& m_viewModel;
    PlayHeadState& m_playHead;
    SongDataModel& m_song;
    bool m_repaintOnSnappingChange;
    juce::Colour m_barColour;
    juce::Colour m_beatColour;
    juce::Colour m_subdivisionColour;

    JUCE_DECLARE_NON_COPYABLE (BarLineDrawer)
};
