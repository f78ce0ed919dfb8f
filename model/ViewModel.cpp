/*
 * Turns requests to scroll, zoom or follow the play head into one visible range. Following and
 * zooming work out a candidate range and hand it to `setVisibleRange`, which applies the limits,
 * recomputes the zoom factor and tells the listeners. The simpler setters share one helper that
 * stores and notifies only on a change. Page following also reads the host loop from the play-head
 * state.
 */
#include "model/ViewModel.h"

namespace
{
constexpr int pageMode = 1;
constexpr int continuousMode = 2;

// A range of `length` from `start`, moved left to end at `totalEnd` when it passes it,
// then moved right to start at 0 when it starts before.
juce::Range<double> keptInTotal (double start, double length, double totalEnd)
{
    // The order decides which edge wins. Start 8, length 5 and total end 10 give 5 to 10; with a
    // total end of 3 the start becomes -2, then 0, and the range 0 to 5 passes the end.
    if (start + length > totalEnd)
        start = totalEnd - length;
    if (start < 0.0)
        start = 0.0;
    return { start, start + length };
}
} // namespace

ViewModel::ViewModel (PlayHeadState& playHeadState)
    : playHead (playHeadState)
{
}

// The member is written before the callbacks, so a listener reading the view model already sees
// the new value.
template <typename Value, typename Callback>
void ViewModel::storeAndNotify (Value& member, const Value& value, Callback callback)
{
    if (value == member)
        return;

    member = value;
    listeners.call ([&member, callback] (Listener& l) { (l.*callback) (member); });
}

void ViewModel::setVisibleRange (const juce::Range<double>& range)
{
    auto start = range.getStart();
    auto end = range.getEnd();

    if (end - start < minimumVisibleSpan)
        end = start + minimumVisibleSpan;

    if (start < 0.0)
    {
        // Moves the range without shortening it: -2 to 3 becomes 0 to 5.
        end = juce::jmax (end - start, 0.0);
        start = 0.0;
    }

    const auto totalEnd = totalRange.getEnd();
    // Here the range is shortened, not moved: with a total end of 10, 8 to 12 becomes 8 to 10,
    // while 12 to 14 collapses to an empty range at 10. Callers that want to keep the length shift
    // the range first with `keptInTotal`.
    if (end > totalEnd && totalEnd >= shortestCuttingTotal)
    {
        if (totalEnd >= start)
            end = totalEnd;
        else
            start = end = totalEnd;
    }

    const auto totalLength = totalRange.getLength();
    // Computed before the early return, since a new total range changes the factor even when the
    // visible range stays put. An empty total range counts as fully zoomed out.
    zoomFactor = totalLength > 0.0 ? juce::jlimit (zoomMin, zoomMax, (end - start) / totalLength) : zoomMax;

    if (start == visibleRange.getStart() && end == visibleRange.getEnd())
        return;

    // Both members are updated before the listeners run, so that a listener which scrolls further
    // works with a matching length.
    visibleLength = end - start;
    visibleRange = { start, end };
    listeners.call ([this] (Listener& l) { l.onVisibleRangeChanged (visibleRange); });
}

void ViewModel::setTotalRange (const juce::Range<double>& range)
{
    storeAndNotify (totalRange, range, &Listener::onTotalRangeChanged);
}

void ViewModel::updateVisibleRangeToShowTime (double time, bool)
{
    if (autoScrollMode == pageMode)
        showPageWith (time);
    else if (autoScrollMode == continuousMode)
        followContinuously (time);
}

void ViewModel::showPageWith (double time)
{
    const auto visibleStart = visibleRange.getStart();
    const auto visibleEnd = visibleRange.getEnd();

    // A host loop that is fully in view keeps the page still.
    if (playHead.isLooping)
    {
        const auto loop = playHead.loopRange.load();
        if (visibleStart <= loop.getStart() && visibleEnd >= loop.getEnd())
            return;
    }

    const auto length = visibleEnd - visibleStart;
    if (visibleStart <= time && time <= visibleStart + pageTurnFraction * length)
        return;

    const auto totalEnd = totalRange.getEnd();
    auto pageStart = time - pageLeadFraction * length;
    if (pageStart + length > totalEnd)
        pageStart = totalEnd - length;

    const auto page = keptInTotal (pageStart, visibleLength, totalEnd);
    if (page != visibleRange)
        setVisibleRange (page);
}

// With a length of 10 and a fraction of 0.5, a time of 20 shows 15 to 25. Near either end of the
// song the range stops and the play head leaves its fixed place: a time of 2 shows 0 to 10.
void ViewModel::followContinuously (double time)
{
    const auto start = time - followFraction * visibleLength;
    if (! (time > start))
        return; // nothing visible to follow with

    const auto followed = keptInTotal (start, visibleLength, totalRange.getEnd());
    // Skips the call when the range is already shown, as happens while it rests against an end.
    if (followed != visibleRange)
        setVisibleRange (followed);
}

void ViewModel::SetVerticalVisibleRange (const juce::Range<double>& range)
{
    storeAndNotify (verticalVisibleRange, range, &Listener::onVerticalVisibleRangeChanged);
}

void ViewModel::SetVerticalTotalRange (double total)
{
    storeAndNotify (verticalTotal, total, &Listener::onVerticalTotalRangeChanged);
}

void ViewModel::setSelectedRange (const juce::Range<float>& range)
{
    storeAndNotify (selectedRange, range, &Listener::onSelectedRangeChanged);
}

void ViewModel::setHostSelectedRange (const juce::Range<float>& range)
{
    storeAndNotify (hostSelectedRange, range, &Listener::onHostSelectedRangeChanged);
}

void ViewModel::setZoom (double factor)
{
    double reference = 0.0;
    switch (zoomRefPoint)
    {
        case zoomAtPlayHead:
            reference = playHead.GetDisplayPlayheadTime();
            break;
        case zoomAtVisibleStart:
            reference = visibleRange.getStart();
            break;
        case zoomAtVisibleCentre:
            reference = visibleRange.getStart() + visibleRange.getLength() / 2.0;
            break;
        default:
            break;
    }

    const auto totalEnd = totalRange.getEnd();
    // Written as a negation so that a NaN total is rejected too.
    if (! (totalEnd > 0.0))
        return;

    zoomFactor = juce::jlimit (zoomMin, zoomMax, factor);
    // The minimum span can override the factor: a total of 0 to 2 at 0.003 asks for 0.006 s and
    // gets 0.01 s, after which `setVisibleRange` stores 0.005 as the factor.
    const auto newLength = juce::jmax (zoomFactor * totalEnd, minimumVisibleSpan);
    const auto visibleStart = visibleRange.getStart();
    const auto visibleEnd = visibleRange.getEnd();
    const auto oldLength = visibleEnd - visibleStart;

    if (oldLength > 0.0)
    {
        // Scaling around the reference keeps it at the same place on the screen.
        const auto scale = newLength / oldLength;
        // Going from 10 to 20 to a length of 5 around 15 gives a scale of 0.5 and the range 12.5
        // to 17.5. The reference may lie outside the visible range. Near the limits
        // `setVisibleRange` moves or cuts the result, and the reference then shifts on the screen.
        setVisibleRange ({ reference + (visibleStart - reference) * scale, reference + (visibleEnd - reference) * scale });
        return;
    }

    // An empty visible range has no scale to keep: centre the new length on the
    // reference, inside the total range.
    setVisibleRange (keptInTotal (reference - newLength / 2.0, newLength, totalEnd));
}
