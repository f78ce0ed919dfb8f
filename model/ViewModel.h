#pragma once

#include "model/PlayHeadState.h"
#include "base/OrderedListenerList.h"

#include <juce_core/juce_core.h>

/** What the editor's views share about the time axis: the song's total range, the
    visible part of it and the zoom, the selected ranges, the note editor's vertical
    ranges, and how the view follows the play head.

    One per editor view; the ruler, the workspace, the overlay, the scrollbars and the
    note editor hold references to it, change it and listen to it. It reads the
    processor's PlayHeadState for the play-head time and the host loop. Times are in
    seconds. Message thread only.
*/
class ViewModel
{
public:
    /** The point that keeps its place on the screen when zooming. */
    enum ZoomRefPoint
    {
        zoomAtPlayHead = 0,
        zoomAtVisibleStart = 1,
        zoomAtVisibleCentre = 2
    };

    /** Every operation has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onVisibleRangeChanged (const juce::Range<double>& range) { juce::ignoreUnused (range); }
        virtual void onTotalRangeChanged (const juce::Range<double>& range) { juce::ignoreUnused (range); }
        virtual void onSelectedRangeChanged (const juce::Range<float>& range) { juce::ignoreUnused (range); }
        virtual void onHostSelectedRangeChanged (const juce::Range<float>& range) { juce::ignoreUnused (range); }
        virtual void onZoomRefPointChanged (ZoomRefPoint point) { juce::ignoreUnused (point); }
        virtual void onVerticalTotalRangeChanged (double total) { juce::ignoreUnused (total); }
        virtual void onVerticalVisibleRangeChanged (const juce::Range<double>& range) { juce::ignoreUnused (range); }
    };

    /** The shortest visible span, in seconds. */
    static constexpr double minimumVisibleSpan = 0.01;

    /** A total range ending before this (seconds) does not cut the visible range. */
    static constexpr double shortestCuttingTotal = 3.0;

    explicit ViewModel (PlayHeadState& playHeadState);

    /** Shows `range`: at least minimumVisibleSpan long, not before 0, cut at the end of
        a total range of at least shortestCuttingTotal. The zoom factor is recomputed
        even when nothing else changes. */
    void setVisibleRange (const juce::Range<double>& range);

    /** The song's time range; the visible range is not changed. */
    void setTotalRange (const juce::Range<double>& range);

    /** Scrolls so that the play head at `time` stays in view: by pages (autoScrollMode
        1) or continuously (2). The bool is not used. */
    void updateVisibleRangeToShowTime (double time, bool);

    void SetVerticalVisibleRange (const juce::Range<double>& range);
    void SetVerticalTotalRange (double total);
    void setSelectedRange (const juce::Range<float>& range);
    void setHostSelectedRange (const juce::Range<float>& range);

    /** Zooms to `factor` (visible length over the end of the total range, clamped to
        [zoomMin, zoomMax]) around the zoom reference point. */
    void setZoom (double factor);

    /** Views call this at a mouse press and endUserInteraction at that press's release:
        while any press is held the visible range does not follow the play head. */
    void beginUserInteraction() noexcept { ++userInteractionCount; }

    /** Lowers the count raised by beginUserInteraction; an unmatched call leaves it at 0. */
    void endUserInteraction() noexcept
    {
        if (userInteractionCount > 0)
            --userInteractionCount;
    }

    PlayHeadState& playHead;
    juce::Range<double> totalRange;
    juce::Range<double> visibleRange;
    double verticalTotal = 0.0;
    juce::Range<double> verticalVisibleRange;
    double zoomFactor = 1.0;
    double visibleLength = 0.0; // length of the visible range as last set
    double zoomMin = 0.003;
    double zoomMax = 1.0;
    juce::Range<float> selectedRange;
    juce::Range<float> hostSelectedRange;
    int autoScrollMode = 1; // 1 page, 2 continuous, anything else none
    ZoomRefPoint zoomRefPoint = zoomAtVisibleCentre;
    int mouseWheelAction = 1;      // 0 zoom, 1 scroll, from the "MouseWheelAction" setting
    double pageLeadFraction = 0.1; // share of the width left before the play head after a page turn
    double pageTurnFraction = 0.9; // share of the width the play head may reach before the page turns
    float followFraction = 0.5f;   // place of the play head in the width in continuous mode
    int userInteractionCount = 0;  // presses held in the views; automatic scrolling waits while above 0
    lyrax::OrderedListenerList<Listener> listeners;

private:
    void showPageWith (double time);
    void followContinuously (double time);

    /** Stores `value` in `member` and calls `callback` with it on every listener, unless
        it is there already. */
    template <typename Value, typename Callback>
    void storeAndNotify (Value& member, const Value& value, Callback callback);

    JUCE_DECLARE_NON_COPYABLE (ViewModel)
};
