#pragma once

#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/MusicalContextListener.h"
#include "views/GrabbyPanAddin.h"
#include "views/LoopPointsMarker.h"
#include "views/PlayheadMarker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The bar ruler above the tracks and the note editor: bar numbers, bar lines and beat
    ticks of the visible range, with the play-head marker and the loop handles as
    children.

    A click or drag in it moves the host's play head (snapped unless Shift is held or the
    host plays); Shift+Ctrl or left-and-middle drags pan the view. With the selection
    band enabled (the ARA workspace), a drag in the upper band selects a time range that
    becomes the host's loop when it is wide and long enough; Escape cancels it. Wheel
    events go to the wheel target (the note editor).

    Owned by a workspace; holds references to the play-head state, the view model and
    the song model, which must outlive it. Message thread only.
*/
class BarTrack : public juce::Component,
                 public ViewModel::Listener,
                 public PlayHeadState::Listener,
                 public SongDataModel::Listener,
                 public arakit::MusicalContextListener
{
public:
    /** A selection narrower than this many pixels sets no loop. */
    static constexpr int shortestLoopPixels = 30;

    /** A selection this long or shorter (seconds) sets no loop. */
    static constexpr double shortestLoopSeconds = 0.01;

    BarTrack (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, bool selectionBandEnabled);
    ~BarTrack() override;

    /** Makes `context` (or none) the musical context whose timing changes repaint the
        ruler; nothing when it is the current one. */
    void SelectMusicalContext (arakit::MusicalContext* context);

    /** Where wheel events over the ruler go; null passes them to the parent. */
    void setWheelTarget (juce::Component* target) noexcept { m_wheelTarget = target; }

    /** Moves the play-head marker to `seconds`; the workspaces' play-head timers call it. */
    void placePlayheadMarker (double seconds) { m_playheadMarker.placeAt (seconds); }

    PlayheadMarker& getPlayheadMarker() noexcept { return m_playheadMarker; }
    LoopPointsMarker& getLoopPointsMarker() noexcept { return m_loopPointsMarker; }

    /** The rows of the upper band in which drags select (empty without the band). */
    juce::Range<int> getSelectionBand() const noexcept { return m_selectionBand; }

    /** The y that separates the upper band from the lower. */
    int getSplitY() const noexcept { return m_splitY; }

    // arakit::MusicalContextListener
    void doUpdateMusicalContextContent (arakit::MusicalContext* context, arakit::ContentUpdateScopes scopes) override;
    void willDestroyMusicalContext (arakit::MusicalContext* context) override;

    // SongDataModel::Listener
    void onBeatsChanged() override;

    // ViewModel::Listener
    void onVisibleRangeChanged (const juce::Range<double>& range) override;
    void onSelectedRangeChanged (const juce::Range<float>& range) override;

    // PlayHeadState::Listener
    void onLoopEnableChanged (bool isLooping) override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    /** The time at `x` across the ruler; 0 when it has no width. */
    double timeAt (double x) const;

    /** `seconds` on the song's current snapping grid. */
    double snapped (double seconds) const;

    /** Asks the host to move its play head to the time at `x` (snapped unless Shift is
        held or the host plays, never below 0). */
    void scrubTo (const juce::MouseEvent& event);

    static bool isPopupOrCtrlPress (juce::ModifierKeys mods);

    arakit::MusicalContext* m_musicalContext = nullptr;
    juce::MouseCursor m_selectionCursor;
    PlayHeadState& m_playHead;
    ViewModel& m_viewModel;
    SongDataModel& m_song;
    LoopPointsMarker m_loopPointsMarker;
    PlayheadMarker m_playheadMarker;
    juce::Component* m_wheelTarget = nullptr;
    juce::Range<int> m_selectionBand;
    juce::Range<float> m_selection; // seconds
    juce::Point<int> m_mouseDownPos;
    int m_splitY = 10;
    bool m_selectionCancelled = false;
    bool m_selecting = false;
    bool m_selectionBandEnabled;
    GrabbyPanAddin m_panAddin;

    std::vector<SongDataModel::BarInfo> m_beats; // reused by every paint

    JUCE_DECLARE_NON_COPYABLE (BarTrack)
};
