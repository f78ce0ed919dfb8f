/*
 * Converts the loop range to handle positions and handle drags back to loop ranges. A press stores
 * the time under the mouse and the loop; a drag derives a new range from them and sends it to the
 * PlayHeadState. The drag does not move the handles itself: they follow in onLoopRangeChanged, and
 * are also placed anew when the visible range or the size changes. Both directions use TimeAxis
 * with the width of this strip, so that handles and mouse times match.
 */
#include "views/LoopPointsMarker.h"

#include "views/TimeAxis.h"

#include <cmath>

LoopPointsMarker::LoopPointsMarker (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, juce::Colour colour)
    : m_playHead (playHead),
      m_viewModel (viewModel),
      m_song (song),
      m_begin (*this, colour),
      m_centre (*this, colour),
      m_end (*this, colour)
{
    // Clicks between the handles belong to the ruler underneath.
    setInterceptsMouseClicks (false, true);
    m_centre.setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    addAndMakeVisible (m_begin);
    addAndMakeVisible (m_centre);
    addAndMakeVisible (m_end);

    m_playHead.listeners.add (this);
    m_viewModel.listeners.add (this);
}

LoopPointsMarker::~LoopPointsMarker()
{
    m_viewModel.listeners.remove (this);
    m_playHead.listeners.remove (this);
}

//==============================================================================
double LoopPointsMarker::xOf (double seconds) const
{
    return lyrax::TimeAxis::xOfTime (seconds, m_viewModel.visibleRange, getWidth()).value_or (0.0);
}

double LoopPointsMarker::timeUnder (const juce::MouseEvent& event)
{
    // Taken relative to the strip, because the handle that received the event moves during the
    // drag.
    const auto x = event.getEventRelativeTo (this).position.x;
    return lyrax::TimeAxis::timeOfX (x, m_viewModel.visibleRange, getWidth(), 0.0);
}

double LoopPointsMarker::timeAtPixel (int pixel) const
{
    const auto& visible = m_viewModel.visibleRange;
    if (! (visible.getLength() > 0.0))
        return visible.getStart();

    return lyrax::TimeAxis::timeOfX (pixel, visible, getWidth(), visible.getStart());
}

//==============================================================================
void LoopPointsMarker::resized()
{
    const auto height = getHeight();
    m_begin.setBounds (m_begin.getX(), m_begin.getY(), handleWidth, height);
    m_end.setBounds (m_end.getX(), m_end.getY(), handleWidth, height);
    m_centre.setBounds (m_centre.getX(), m_centre.getY(), m_centre.getWidth(), height);
    updateInnerLoopMarkers (m_playHead.loopRange.load());
}

void LoopPointsMarker::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    // onVisibleRangeChanged skips a hidden strip, so the places can be out of date by now.
    if (shouldBeVisible)
        updateInnerLoopMarkers (m_playHead.loopRange.load());
}

void LoopPointsMarker::updateInnerLoopMarkers (juce::Range<float> range)
{
    const auto xs = static_cast<float> (xOf (range.getStart()));
    const auto xe = static_cast<float> (xOf (range.getEnd()));

    // The bounds keep their x and the transform does the moving, which preserves fractions of a
    // pixel. For a loop point at 100.25 and a width of 13 the shift is 94.25, which puts the
    // handle's middle at 100.75.
    m_begin.setTransform (juce::AffineTransform::translation (xs + 0.5f - static_cast<float> (m_begin.getWidth()) * 0.5f, 0.0f));
    m_end.setTransform (juce::AffineTransform::translation (xe + 0.5f - static_cast<float> (m_end.getWidth()) * 0.5f, 0.0f));

    // The bar, unlike the handles, sits on whole pixels: ends at 100.25 and 180.7 give x 100 and
    // width 80.
    const auto startPixel = lyrax::TimeAxis::truncatedPixel (xs);
    const auto endPixel = lyrax::TimeAxis::truncatedPixel (xe);
    const auto left = juce::jmin (startPixel, endPixel);
    m_centre.setBounds (left, m_centre.getY(), endPixel - left, m_centre.getHeight());

    m_begin.setBounds (m_begin.getX(), 0, m_begin.getWidth(), getHeight());
    m_end.setBounds (m_end.getX(), 0, m_end.getWidth(), getHeight());
}

void LoopPointsMarker::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    for (auto* ancestor = getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
    {
        if (ancestor->isEnabled())
        {
            ancestor->mouseWheelMove (event.getEventRelativeTo (ancestor), wheel);
            return;
        }
    }
}

//==============================================================================
void LoopPointsMarker::onMouseDown (BaseMarker&, const juce::MouseEvent& event)
{
    // While a handle is held the view does not follow the play head.
    m_viewModel.beginUserInteraction();
    loopPointMouseDown (event);
}

void LoopPointsMarker::loopPointMouseDown (const juce::MouseEvent& event)
{
    // The user interaction has begun for any button, but a drag origin is recorded for a left
    // press alone.
    if (! event.mods.isLeftButtonDown() || event.mods.isRightButtonDown() || event.mods.isMiddleButtonDown())
        return;

    m_dragStartTime = timeUnder (event);
    m_dragLoopRange = m_playHead.loopRange.load();
}

void LoopPointsMarker::onMouseDrag (BaseMarker& marker, const juce::MouseEvent& event)
{
    loopPointDragged (marker, event, ! event.mods.isShiftDown());
}

void LoopPointsMarker::onMouseUp (BaseMarker& marker, const juce::MouseEvent& event)
{
    // Comes before the button test, so that it balances onMouseDown for the other buttons too.
    m_viewModel.endUserInteraction();
    // In mouse-up events JUCE still reports the button being released, so the final position is
    // applied here.
    if (event.mods.isLeftButtonDown())
        loopPointDragged (marker, event, ! event.mods.isShiftDown());
}

void LoopPointsMarker::onDoubleClick (BaseMarker&, const juce::MouseEvent&)
{
    m_playHead.SetIsLooping (! m_playHead.isLooping.load());
}

void LoopPointsMarker::loopPointDragged (BaseMarker& marker, const juce::MouseEvent& event, bool snap)
{
    if (! event.mods.isLeftButtonDown())
        return;

    auto t = timeUnder (event);
    const auto current = m_playHead.loopRange.load();

    if (&marker == &m_centre)
    {
        // The bar moves the loop as it is, by the mouse's travel: never snapped and not
        // kept after 0.
        const auto start = static_cast<float> (static_cast<double> (m_dragLoopRange.getStart()) + (t - m_dragStartTime));
        // m_dragLoopRange stays as it was at the press, so travel is counted from there and does
        // not add up from event to event. A loop of 4 to 8 s pressed at 5 s and dragged to 7 s
        // becomes 6 to 10.
        const auto end = juce::jmax (start + current.getLength(), start);
        const juce::Range<float> moved (start, end);
        if (std::isfinite (start) && moved != current)
            m_playHead.SetLoopingRange (moved);
        return;
    }

    // Snapping precedes the limits below; done after them, it could carry one handle past the
    // other.
    if (snap && m_song.HasFixedSnapGrid())
        t = m_song.SnapTimeToSnapping (t, snapUseSongSetting, 0.0);

    // Built on the drag's own range, not on `current`, so that the result does not depend on when
    // the last request is reported back.
    auto start = m_dragLoopRange.getStart();
    auto end = m_dragLoopRange.getEnd();

    if (&marker == &m_begin)
    {
        t = juce::jmax (t, 0.0);
        // The handles meet at one pixel at most.
        const auto endPixel = lyrax::TimeAxis::truncatedPixel (xOf (end));
        // With the end on pixel 180, a begin on pixel 180 or beyond takes the time of that pixel's
        // left edge.
        if (! (lyrax::TimeAxis::truncatedPixel (xOf (t)) < endPixel))
            t = timeAtPixel (endPixel);
        start = static_cast<float> (t);
        // Keeps the range in order should the time of the pixel come out after `end`.
        end = juce::jmax (end, start);
    }
    else
    {
        const auto startPixel = lyrax::TimeAxis::truncatedPixel (xOf (start));
        if (lyrax::TimeAxis::truncatedPixel (xOf (t)) < startPixel)
            t = timeAtPixel (startPixel);
        end = static_cast<float> (t);
        // The left edge of the start's pixel can lie before `start` itself: with the start at x
        // 100.6 the end may go to 100.0, and the start is then drawn down with it.
        start = juce::jmin (start, end);
    }

    // Stored even when nothing is sent, since the next drag event continues from it.
    m_dragLoopRange = { start, end };
    if (m_dragLoopRange != current)
        m_playHead.SetLoopingRange (m_dragLoopRange);
}

//==============================================================================
void LoopPointsMarker::onLoopEnableChanged (bool)
{
    repaint();
}

void LoopPointsMarker::onLoopRangeChanged (const juce::Range<float>& range)
{
    updateInnerLoopMarkers (range);
    repaint();
}

void LoopPointsMarker::onSelectedRangeChanged (const juce::Range<float>&)
{
    repaint();
}

void LoopPointsMarker::onVisibleRangeChanged (const juce::Range<double>&)
{
    if (isVisible())
        updateInnerLoopMarkers (m_playHead.loopRange.load());
}
