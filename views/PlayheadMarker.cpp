/*
 * Keeps a flag on the ruler in step with the play head and turns drags into jumps. placeAt maps a
 * time to a horizontal translation, and it runs again after a resize or a change of the visible
 * range. mouseDrag goes the other way, from pixel to time, while press and release bracket the
 * gesture as a user interaction on the view model.
 */
#include "views/PlayheadMarker.h"

#include "ui/LyraxColourIds.h"
#include "views/TimeAxis.h"

#include <cmath>

PlayheadMarker::PlayheadMarker (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, juce::Component& ruler)
    : m_playHead (playHead),
      m_viewModel (viewModel),
      m_song (song),
      m_ruler (ruler)
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    m_viewModel.listeners.add (this);
}

PlayheadMarker::~PlayheadMarker()
{
    m_viewModel.listeners.remove (this);
}

void PlayheadMarker::placeAt (double seconds)
{
    const auto time = static_cast<float> (seconds);
    const auto& visible = m_viewModel.visibleRange;
    const auto width = m_ruler.getWidth();

    if (! std::isfinite (time))
    {
        setVisible (false);
        return;
    }

    auto x = 0.0;
    if (visible.getLength() > 0.0 && width > 0)
    {
        const auto placed = lyrax::TimeAxis::xOfTime (time, visible, width);
        if (! placed.has_value())
        {
            setVisible (false);
            return;
        }
        x = *placed;
    }

    // The flag's point lies at half the marker's width, so it lands 2 pixels right of x. With x
    // 100 and a width of 14 the shift is 95, and the point, 7 pixels in, comes to 102.
    const auto shift = static_cast<float> (x) + 2.0f - static_cast<float> (getWidth()) * 0.5f;
    setTransform (juce::AffineTransform::translation (shift, 0.0f));
    setVisible (true);
}

void PlayheadMarker::resized()
{
    // One pixel is kept free on each side so that the outline stays inside the bounds. A marker of
    // 14 by 12 gives w 12 and h 10: the sides end at y 5 and the point is at (7, 11).
    const auto w = getWidth() < 3 ? 0.0f : static_cast<float> (getWidth() - 2);
    const auto h = static_cast<float> (juce::jmax (getHeight() - 2, 0));

    // A flag whose point, at the bottom centre, marks the play head.
    m_shape.clear();
    m_shape.startNewSubPath (1.0f, 1.0f);
    m_shape.lineTo (w + 1.0f, 1.0f);
    m_shape.lineTo (w + 1.0f, 0.4f * h + 1.0f);
    m_shape.lineTo (w / 2.0f + 1.0f, h + 1.0f);
    m_shape.lineTo (1.0f, 0.4f * h + 1.0f);
    m_shape.closeSubPath();

    // The shift depends on the marker's width, so a new size needs a new placement.
    placeAt (m_playHead.GetDisplayPlayheadTime());
}

void PlayheadMarker::paint (juce::Graphics& g)
{
    g.setColour (findColour (LyraxColourIds::playheadColourId).withAlpha (1.0f));
    g.fillPath (m_shape);
    g.setColour (juce::Colours::black);
    g.strokePath (m_shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void PlayheadMarker::mouseDown (const juce::MouseEvent&)
{
    // While the marker is held the view does not follow the play head.
    if (isEnabled())
        m_viewModel.beginUserInteraction();
}

void PlayheadMarker::mouseUp (const juce::MouseEvent&)
{
    m_viewModel.endUserInteraction();
}

void PlayheadMarker::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // The point sits half the marker's width right of the mouse.
    const auto x = event.getEventRelativeTo (&m_ruler).position.x + static_cast<float> (getWidth()) * 0.5f;
    auto t = lyrax::TimeAxis::timeOfX (x, m_viewModel.visibleRange, m_ruler.getWidth(), 0.0);

    // Holding Shift drags freely, without snapping.
    if (! event.mods.isShiftDown())
        t = m_song.SnapTimeToSnapping (t, snapUseSongSetting, 0.0);

    // Clamped after snapping, so a snapped time before zero is caught as well.
    t = juce::jmax (t, 0.0);
    // Drag steps that resolve to the time already shown send no further jump.
    if (t != m_playHead.GetDisplayPlayheadTime())
        m_playHead.JumpPlayheadToTime (t);
}

void PlayheadMarker::onVisibleRangeChanged (const juce::Range<double>&)
{
    placeAt (m_playHead.GetDisplayPlayheadTime());
}
