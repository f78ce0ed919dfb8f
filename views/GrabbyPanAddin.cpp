/*
 * Turns mouse travel into a new visible time range. beginPan stores the visible start and lets
 * drags through, mouseDrag works out a range from that start and hands it to the ViewModel, and
 * endPan shuts drags out again.
 */
#include "views/GrabbyPanAddin.h"

#include "views/TimeAxis.h"

#include <cmath>

GrabbyPanAddin::GrabbyPanAddin (juce::Component& owner, ViewModel& model)
    : component (&owner),
      viewModel (&model)
{
}

bool GrabbyPanAddin::mouseMove (juce::ModifierKeys mods)
{
    const auto canPan = mods.isMiddleButtonDown() || (mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown());
    component->setMouseCursor (canPan ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    return canPan;
}

void GrabbyPanAddin::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;

    const auto visible = viewModel->visibleRange;
    const auto length = visible.getLength();
    const auto width = static_cast<double> (component->getWidth());

    // The times under the mouse now and under the press point.
    auto timeNow = 0.0;
    auto timeDown = 0.0;
    if (width > 0.0)
    {
        // Both points are converted with the same range, so the movement of that range during the
        // pan cancels out in their difference.
        timeNow = lyrax::TimeAxis::timeOfX (event.x, visible, width, 0.0);
        timeDown = lyrax::TimeAxis::timeOfX (juce::roundToInt (event.mouseDownPosition.x), visible, width, 0.0);
    }

    // With 10 to 20 s visible over 1000 pixels, a press at x 500 dragged to 600 gives 15 - 16 s,
    // so a start of 10 becomes 9.
    auto newStart = dragStartVisibleStart + (timeDown - timeNow);
    auto newEnd = juce::jmax (newStart + length, newStart);

    const auto totalEnd = viewModel->totalRange.getEnd();
    if (newEnd > totalEnd)
    {
        newStart -= newEnd - totalEnd;
        newEnd = totalEnd;
    }
    // The start is corrected last and wins: a 10 s view of a 8 s total ends up at 0 to 10.
    if (newStart < 0.0)
    {
        newEnd -= newStart;
        newStart = 0.0;
    }

    // NaN passes both comparisons above unnoticed and is stopped here.
    if (! std::isfinite (newStart) || ! std::isfinite (newEnd))
        return;

    const juce::Range<double> moved (newStart, newEnd);
    if (moved != visible)
        viewModel->setVisibleRange (moved);
}

void GrabbyPanAddin::beginPan()
{
    dragStartVisibleStart = viewModel->visibleRange.getStart();
    dragging = true;
}

void GrabbyPanAddin::endPan()
{
    if (! dragging)
        return;

    dragging = false;
    component->setMouseCursor (juce::MouseCursor::NormalCursor);
}
