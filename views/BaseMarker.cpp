/*
 * Hands a handle's mouse events to its callback while it is enabled, and tests hits against an
 * outline rebuilt on each resize.
 */
#include "views/BaseMarker.h"

BaseMarker::BaseMarker (LoopMarkerEventCallback& callback)
    : m_callback (&callback)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void BaseMarker::mouseDown (const juce::MouseEvent& event)
{
    if (isEnabled())
        m_callback->onMouseDown (*this, event);
}

void BaseMarker::mouseDrag (const juce::MouseEvent& event)
{
    if (isEnabled())
        m_callback->onMouseDrag (*this, event);
}

void BaseMarker::mouseUp (const juce::MouseEvent& event)
{
    if (isEnabled())
        m_callback->onMouseUp (*this, event);
}

void BaseMarker::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (isEnabled())
        m_callback->onDoubleClick (*this, event);
}

bool BaseMarker::hitTest (int x, int y)
{
    return m_path.contains (static_cast<float> (x), static_cast<float> (y));
}

void BaseMarker::resized()
{
    // m_path still holds the previous outline when createPath receives it; hitTest uses the result
    // until the next resize.
    createPath (getLocalBounds().toFloat(), m_path);
}
