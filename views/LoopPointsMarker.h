#pragma once

#include "model/PlayHeadState.h"
#include "model/ViewModel.h"
#include "model/timeline/SongDataModel.h"
#include "views/LoopCenterMarker.h"
#include "views/LoopPointMarker.h"

/** The loop's handles on the bar ruler: a begin and an end handle and the bar between
    them, laid over the ruler's upper part. Dragging a handle resizes the loop, dragging
    the bar moves it, double-clicking any of them switches looping on or off; every
    change is asked of the host through the PlayHeadState, and the handles follow the
    loop range that it reports.

    The strip itself is transparent: it paints nothing and lets clicks between the
    handles through to the ruler. The ruler owns it and shows it only while looping is
    on. Message thread only.
*/
class LoopPointsMarker : public juce::Component,
                         public PlayHeadState::Listener,
                         public ViewModel::Listener,
                         public BaseMarker::LoopMarkerEventCallback
{
public:
    /** Width of the begin and end handles, in pixels. */
    static constexpr int handleWidth = 13;

    /** Registers with the play-head state and the view model; `colour` is the loop
        colour of the handles. */
    LoopPointsMarker (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, juce::Colour colour);
    ~LoopPointsMarker() override;

    void resized() override;

    /** Shows or hides the strip; when shown, the handles move to the loop range. */
    void setVisible (bool shouldBeVisible) override;

    /** Goes to the nearest enabled ancestor. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Places the handles on `range` (seconds). */
    void updateInnerLoopMarkers (juce::Range<float> range);

    // Events of the handles.
    void onMouseDown (BaseMarker& marker, const juce::MouseEvent& event) override;
    void onMouseDrag (BaseMarker& marker, const juce::MouseEvent& event) override;
    void onMouseUp (BaseMarker& marker, const juce::MouseEvent& event) override;
    void onDoubleClick (BaseMarker& marker, const juce::MouseEvent& event) override;

    // PlayHeadState::Listener
    void onLoopEnableChanged (bool isLooping) override;
    void onLoopRangeChanged (const juce::Range<float>& range) override;

    // ViewModel::Listener
    void onSelectedRangeChanged (const juce::Range<float>& range) override;
    void onVisibleRangeChanged (const juce::Range<double>& range) override;

    LoopPointMarker& getBeginMarker() noexcept { return m_begin; }
    LoopCenterMarker& getCentreMarker() noexcept { return m_centre; }
    LoopPointMarker& getEndMarker() noexcept { return m_end; }

private:
    void loopPointMouseDown (const juce::MouseEvent& event);
    void loopPointDragged (BaseMarker& marker, const juce::MouseEvent& event, bool snap);

    /** The time under `event`, across this strip; 0 when the strip has no width. */
    double timeUnder (const juce::MouseEvent& event);

    /** The x of `seconds` across this strip; 0 when it cannot be placed. */
    double xOf (double seconds) const;

    /** The time at the left edge of pixel column `pixel`; the visible start when the
        visible length is not positive. */
    double timeAtPixel (int pixel) const;

    PlayHeadState& m_playHead;
    ViewModel& m_viewModel;
    SongDataModel& m_song;
    LoopPointMarker m_begin;
    LoopCenterMarker m_centre;
    LoopPointMarker m_end;
    juce::Range<float> m_dragLoopRange; // seconds, the loop as the drag has made it so far
    double m_dragStartTime = 0.0;       // seconds, the time under the press

    JUCE_DECLARE_NON_COPYABLE (LoopPointsMarker)
};
