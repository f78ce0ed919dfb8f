/*
 * Keeps a scroll bar and a ViewModel in step in both directions. Model announcements set the bar's
 * limits and range, and the bar's moves arrive in scrollBarMoved(), which brings the range inside
 * the total and hands it to the model. The model is written only when the range differs from the
 * one it holds, so an announced range that already fits does not echo back.
 */
#include "views/ViewScrollbar.h"

namespace
{
/** `length` seconds (or units) from `start`, moved back inside 0 .. `end`: first left so
    that it ends at `end`, then right so that it starts at 0. */
juce::Range<double> keepInside (double start, double length, double end)
{
    length = juce::jmax (0.0, length);
    // Length 5 from 8 with end 10 becomes 5 .. 10. Length 12 from 3 first moves to -2, then to 0,
    // and gives 0 .. 12: the length is kept even when it exceeds the end.
    if (start + length > end)
        start = end - length;
    if (start < 0.0)
        start = 0.0;
    return { start, start + length };
}
} // namespace

ViewScrollbar::ViewScrollbar (ViewModel& model, bool isVertical)
    : juce::ScrollBar (isVertical),
      viewModel (model),
      vertical (isVertical)
{
    setAutoHide (false);

    if (vertical)
    {
        setRangeLimits ({ 0.0, juce::jmax (0.0, viewModel.verticalTotal) }, juce::dontSendNotification);
        setCurrentRange (viewModel.verticalVisibleRange, juce::dontSendNotification);
    }
    else
    {
        setRangeLimits (viewModel.totalRange, juce::dontSendNotification);
        setCurrentRange (viewModel.visibleRange, juce::dontSendNotification);
    }

    // Listening starts only after the bar shows the model's state, which was set without
    // notification, so construction writes nothing back.
    addListener (this);
    viewModel.listeners.add (this);
}

ViewScrollbar::~ViewScrollbar()
{
    viewModel.listeners.remove (this);
    removeListener (this);
}

void ViewScrollbar::mouseDown (const juce::MouseEvent& event)
{
    // Raised before the base class acts, because a press beside the thumb can already move the
    // bar.
    viewModel.beginUserInteraction();
    juce::ScrollBar::mouseDown (event);
    pressed = true;
}

void ViewScrollbar::mouseUp (const juce::MouseEvent& event)
{
    viewModel.endUserInteraction();
    juce::ScrollBar::mouseUp (event);
    pressed = false;
}

void ViewScrollbar::onTotalRangeChanged (const juce::Range<double>& range)
{
    if (! vertical)
        setRangeLimits (range, juce::sendNotificationAsync);
}

void ViewScrollbar::onVisibleRangeChanged (const juce::Range<double>& range)
{
    if (! vertical)
        setCurrentRange (range, juce::sendNotificationAsync);
}

void ViewScrollbar::onVerticalTotalRangeChanged (double total)
{
    if (vertical)
        setRangeLimits ({ 0.0, juce::jmax (0.0, total) }, juce::sendNotificationAsync);
}

void ViewScrollbar::onVerticalVisibleRangeChanged (const juce::Range<double>& range)
{
    if (vertical)
        setCurrentRange (range, juce::sendNotificationAsync);
}

void ViewScrollbar::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    if (vertical)
    {
        // Only the start is taken from the bar; the length stays the model's, so scrolling never
        // zooms.
        const auto wanted = keepInside (newRangeStart, viewModel.verticalVisibleRange.getLength(), viewModel.verticalTotal);
        if (wanted != viewModel.verticalVisibleRange)
            viewModel.SetVerticalVisibleRange (wanted);
        return;
    }

    const auto wanted = keepInside (newRangeStart, viewModel.visibleLength, viewModel.totalRange.getEnd());
    if (wanted != viewModel.visibleRange)
        viewModel.setVisibleRange (wanted);
}
