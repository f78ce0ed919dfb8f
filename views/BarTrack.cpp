/*
 * Draws a ruler of bar numbers, bar lines and beat ticks, and turns mouse gestures on it into
 * playhead jumps, panning or a new loop range. mouseDown picks the gesture, mouseDrag carries it
 * on and mouseUp finishes it; m_selecting, m_selectionCancelled and the pan helper's own state
 * tell them which one is running. Drawing and mouse handling both convert between pixels and
 * seconds with the view model's visible range, so they agree while the view scrolls or zooms. The
 * selection is shared through the view model and comes back in onSelectedRangeChanged.
 */
#include "views/BarTrack.h"

#include "ui/LyraxColourIds.h"
#include "views/TimeAxis.h"

#include <LyraxBinaryData.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr int escapeKeyCode = 27;
constexpr double numberBoxLeft = 3.0;   // a bar's number is drawn from this far right of its line
constexpr double numberBoxRight = 30.0; // to this far
constexpr float disabledAlpha = 128.0f / 255.0f;

// The pointer over the selection band: a box with arrows to the left and right.
juce::MouseCursor makeSelectionCursor()
{
    const auto image = juce::ImageFileFormat::loadFrom (LyraxBinaryData::selection_cursor_png,
                                                         (size_t) LyraxBinaryData::selection_cursor_pngSize);
    if (! image.isValid())
    {
        juce::Logger::writeToLog ("The ruler's selection cursor could not be read; the default cursor stands in.");
        return {};
    }
    // The pair 16, 16 is the hot spot, the pixel of the image that sits at the mouse position.
    return { image, 16, 16 };
}
} // namespace

BarTrack::BarTrack (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, bool selectionBandEnabled)
    : m_playHead (playHead),
      m_viewModel (viewModel),
      m_song (song),
      m_loopPointsMarker (playHead, viewModel, song, findColour (LyraxColourIds::loopPointsColourId)),
      m_playheadMarker (playHead, viewModel, song, *this),
      m_selectionBandEnabled (selectionBandEnabled),
      m_panAddin (*this, viewModel)
{
    m_playheadMarker.placeAt (m_playHead.GetDisplayPlayheadTime());
    m_selectionCursor = makeSelectionCursor();

    addChildComponent (m_loopPointsMarker);
    m_loopPointsMarker.setAlwaysOnTop (true);
    // Takes over the present state once; later changes arrive through onLoopEnableChanged.
    m_loopPointsMarker.setVisible (m_playHead.isLooping.load());
    addAndMakeVisible (m_playheadMarker);

    // Escape must reach a selection in progress, but a click on the ruler should not take
    // the focus from the note editor: the ruler takes it only when a selection starts.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    m_playHead.listeners.add (this);
    m_viewModel.listeners.add (this);
    m_song.addListener (this);
}

BarTrack::~BarTrack()
{
    // Stops listening to the musical context, which may live on after the ruler.
    SelectMusicalContext (nullptr);
    m_song.removeListener (this);
    m_viewModel.listeners.remove (this);
    m_playHead.listeners.remove (this);
}

//==============================================================================
void BarTrack::SelectMusicalContext (arakit::MusicalContext* context)
{
    // Without this test, selecting the same context again would remove and add the listener and
    // repaint for nothing.
    if (context == m_musicalContext)
        return;

    if (m_musicalContext != nullptr)
        m_musicalContext->removeListener (this);

    m_musicalContext = context;

    if (m_musicalContext != nullptr)
        m_musicalContext->addListener (this);

    repaint();
}

void BarTrack::doUpdateMusicalContextContent (arakit::MusicalContext*, arakit::ContentUpdateScopes scopes)
{
    // The ruler draws only bars and beats, so content changes that leave the timing alone need no
    // repaint.
    if (scopes.affectTiming())
        repaint();
}

void BarTrack::willDestroyMusicalContext (arakit::MusicalContext* context)
{
    // The context takes its listener list with it: the ruler only forgets it.
    if (context == m_musicalContext)
        m_musicalContext = nullptr;
}

void BarTrack::onBeatsChanged()
{
    repaint();
}

void BarTrack::onVisibleRangeChanged (const juce::Range<double>&)
{
    repaint();
}

void BarTrack::onSelectedRangeChanged (const juce::Range<float>& range)
{
    m_selection = range;
    repaint();
}

void BarTrack::onLoopEnableChanged (bool isLooping)
{
    m_loopPointsMarker.setVisible (isLooping);
}

//==============================================================================
void BarTrack::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Splits the height into a selection band above and a line area below. For a height of 40, b
    // is 36 and c is 21 (0.6 x 36 = 21.6, cut off).
    const auto b = juce::jmax (h - 4, 0);
    const auto c = static_cast<int> (0.6 * b);
    m_splitY = c;
    // The end of a Range is exclusive, so c = 21 gives rows 0 to 19. With c below 1 the range is
    // empty and contains no row, which turns the band off on a very low ruler.
    m_selectionBand = c >= 1 ? juce::Range<int> (0, c - 1) : juce::Range<int> (c - 1, c - 1);

    // At the same height d is 25, so the loop marker starts at 2 and is 23 high.
    const auto d = static_cast<int> (0.7f * static_cast<float> (b));
    m_loopPointsMarker.setBounds (0, juce::jmin (d, 2), juce::jmax (w, 0), d < 3 ? 0 : d - 2);

    m_playheadMarker.placeAt (m_playHead.GetDisplayPlayheadTime());
    // Continuing the example, 0.9 x 18 = 16.2 rounds to 16, and 3 more make the marker 19 wide.
    const auto markerWidth = juce::jmax (juce::roundToInt (0.9 * (h - c - 1)) + 3, 0);
    m_playheadMarker.setBounds (-1, juce::jmin (b, c) + 2, markerWidth, juce::jmax (h - c + 1, 0));
}

void BarTrack::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto fill = findColour (LyraxColourIds::barTrackColourId);

    g.setGradientFill (juce::ColourGradient::vertical (fill.brighter (0.06f), 0.0f, fill.darker (0.04f), static_cast<float> (h)));
    g.fillRect (getLocalBounds());

    if (w > 0)
    {
        g.setColour (findColour (LyraxColourIds::outlineColourId));
        g.fillRect (0, 0, w, 1);
        g.setColour (fill.darker (0.4f));
        g.fillRect (0, 1, w, 1);
    }

    const auto& visible = m_viewModel.visibleRange;
    // Written as a negation so that a NaN length is turned away too. The test also protects the
    // division by the length below.
    if (! (visible.getLength() > 0.0) || w <= 0)
        return;

    m_song.GetBeatsInRange (visible.getStart(), visible.getEnd(), false, false, m_beats);
    if (m_beats.empty())
        return;

    auto textColour = findColour (LyraxColourIds::barTrackTextColourId);
    auto barColour = findColour (LyraxColourIds::gridLineColourId);
    auto beatColour = barColour.brighter (0.4f);
    if (! isEnabled())
    {
        textColour = textColour.withAlpha (disabledAlpha);
        barColour = barColour.withAlpha (disabledAlpha);
        beatColour = beatColour.withAlpha (disabledAlpha);
    }

    const auto c = m_splitY;
    // At height 40 with c = 21, numbers fill 19 to 35, bar lines run from 23 and beat ticks from
    // 32, both down to 40. The absolute value keeps the text height positive when the ruler is so
    // low that the two edges swap.
    const auto textTop = juce::jmin (c - 2, h - 5);
    const auto textHeight = std::abs (h - 5 - (c - 2));
    const auto barTop = static_cast<float> (c + 2);
    const auto beatTop = static_cast<float> ((h - c) / 2 + c + 2);
    const auto bottom = static_cast<float> (h);
    const auto clip = g.getClipBounds();

    // Zoomed far out, bars and beats crowd together. Bar numbers and bar lines then show
    // for every k-th bar only (k a power of two, counted from bar 1, so that the choice
    // stays put while the view pans), and beat ticks only while a pixel apart.
    auto smallestBarGap = std::numeric_limits<double>::infinity();
    // Infinity means that no gap was measured: a single entry leaves it there, and beats then
    // count as far enough apart.
    auto smallestGap = std::numeric_limits<double>::infinity();
    const auto pixelsPerSecond = w / visible.getLength();
    for (size_t i = 1; i < m_beats.size(); ++i)
        smallestGap = juce::jmin (smallestGap, (m_beats[i].time - m_beats[i - 1].time) * pixelsPerSecond);
    const SongDataModel::BarInfo* previousBar = nullptr;
    for (const auto& entry : m_beats)
    {
        if (entry.beat != 1)
            continue;
        if (previousBar != nullptr)
            smallestBarGap = juce::jmin (smallestBarGap, (entry.time - previousBar->time) * pixelsPerSecond);
        // The pointer refers into m_beats, which must not change during this loop.
        previousBar = &entry;
    }
    // A shown number needs 30 - 3 = 27 pixels and a line only 1, so when zooming out the numbers
    // thin out well before the lines do.
    const auto numberStride = lyrax::TimeAxis::strideFor (smallestBarGap, numberBoxRight - numberBoxLeft);
    const auto lineStride = lyrax::TimeAxis::strideFor (smallestBarGap, 1.0);
    const auto showBeats = smallestGap >= 1.0;
    // A stride of 4 shows bars 1, 5, 9 and also -3. The 64-bit cast keeps the subtraction from
    // overflowing at the lowest bar number.
    auto shows = [] (std::int32_t bar, int stride) { return (static_cast<std::int64_t> (bar) - 1) % stride == 0; };

    g.setFont (juce::Font (14.0f));
    for (const auto& entry : m_beats)
    {
        if (entry.beat != 1 && ! showBeats)
            continue;

        const auto placed = lyrax::TimeAxis::xOfTime (entry.time, visible, w);
        if (! placed.has_value())
            continue;

        const auto x = *placed;
        // Half a pixel to the left centres the 1-pixel line on the beat's position.
        const auto lineX = static_cast<float> (x - 0.5);

        if (entry.beat == 1)
        {
            const auto textLeft = lyrax::TimeAxis::truncatedPixel (x + numberBoxLeft);
            const auto textRight = lyrax::TimeAxis::truncatedPixel (x + numberBoxRight);
            // The number reaches to the right of its line, so its own box, not the line, is tested
            // against the clip.
            if (shows (entry.bar, numberStride) && textRight > clip.getX() && textLeft < clip.getRight())
            {
                g.setColour (textColour);
                g.drawText (juce::String (entry.bar), textLeft, textTop, textRight - textLeft, textHeight,
                            juce::Justification::bottomLeft, false);
            }
            if (shows (entry.bar, lineStride))
            {
                g.setColour (barColour);
                g.fillRect (juce::Rectangle<float> (lineX, barTop, 1.0f, juce::jmax (0.0f, bottom - barTop)));
            }
        }
        else
        {
            g.setColour (beatColour);
            g.fillRect (juce::Rectangle<float> (lineX, beatTop, 1.0f, juce::jmax (0.0f, bottom - beatTop)));
        }
    }
}

//==============================================================================
double BarTrack::timeAt (double x) const
{
    return lyrax::TimeAxis::timeOfX (x, m_viewModel.visibleRange, getWidth(), 0.0);
}

double BarTrack::snapped (double seconds) const
{
    return m_song.SnapTimeToSnapping (seconds, snapUseSongSetting, 0.0);
}

bool BarTrack::isPopupOrCtrlPress (juce::ModifierKeys mods)
{
    // Shift or Alt cancels this case, which is what lets Shift+Ctrl start a pan in mouseDown.
    return (mods.isRightButtonDown() || mods.isCtrlDown()) && ! mods.isShiftDown() && ! mods.isAltDown();
}

void BarTrack::scrubTo (const juce::MouseEvent& event)
{
    auto t = timeAt (event.x);
    // Holding Shift gives free positioning, and during playback the position is not snapped
    // either.
    if (! event.mods.isShiftDown() && ! m_playHead.IsDisplayPlaying())
        t = snapped (t);

    // Clamped after snapping, so that neither the pointer's time nor the snapped one can place the
    // playhead before 0.
    t = juce::jmax (t, 0.0);
    // Small mouse moves often snap to the same time; the test avoids a repeated jump to it.
    if (t != m_playHead.GetDisplayPlayheadTime())
        m_playHead.JumpPlayheadToTime (t);
}

void BarTrack::mouseMove (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // When the pan helper handles the move, the cursor must not be set over its choice.
    if (m_panAddin.mouseMove (event.mods))
        return;

    if (m_selectionBandEnabled && m_selectionBand.contains (event.y))
        setMouseCursor (m_selectionCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void BarTrack::mouseDown (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    const auto mods = event.mods;
    if (isPopupOrCtrlPress (mods))
    {
        m_mouseDownPos = event.getPosition();
        return;
    }

    // Opened before any of the gestures below starts; mouseUp closes it.
    m_viewModel.beginUserInteraction();

    const auto shiftCtrlOnly = mods.isShiftDown() && mods.isCtrlDown() && ! mods.isAltDown();
    if (mods.isLeftButtonDown() && (shiftCtrlOnly || mods.isMiddleButtonDown()))
    {
        m_panAddin.beginPan();
        return;
    }

    if (m_selectionBandEnabled && m_selectionBand.contains (event.y))
    {
        // Clears an Escape left from an earlier selection, which would otherwise block this one.
        m_selectionCancelled = false;
        m_selecting = true;
        m_mouseDownPos = event.getPosition();
        // The constructor turned off focus on click, so Escape reaches keyPressed only after this
        // call.
        grabKeyboardFocus();

        const auto t = static_cast<float> (snapped (timeAt (juce::roundToInt (event.mouseDownPosition.x))));
        // Starts empty at the pressed time; mouseDrag then widens it to one side.
        m_selection = { t, t };
        m_viewModel.setSelectedRange (m_selection);
        repaint();
        return;
    }

    scrubTo (event);
}

void BarTrack::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    // Checked before the modifiers, so a running pan goes on even if its keys are released
    // halfway.
    if (m_panAddin.isPanning())
    {
        m_panAddin.mouseDrag (event);
        return;
    }

    const auto mods = event.mods;
    if (isPopupOrCtrlPress (mods))
        return;

    if (m_selecting)
    {
        // After Escape the rest of the drag is swallowed here, so it neither revives the selection
        // nor falls through to scrubbing.
        if (m_selectionCancelled)
            return;

        auto t = timeAt (event.x);
        // While dragging, the edge follows the pointer freely when Shift is held or the song has
        // no fixed snap grid.
        if (! mods.isShiftDown() && m_song.HasFixedSnapGrid())
            t = snapped (t);

        const auto time = static_cast<float> (t);
        auto start = m_selection.getStart();
        auto end = m_selection.getEnd();
        // The side of the press the pointer is on decides which edge moves. From a press at 4 s,
        // dragging right to 6 s gives 4 to 6, and dragging left to 3 s gives 3 to 4. The other
        // edge moves only if it would be crossed, so start never exceeds end.
        if (event.x < m_mouseDownPos.x)
        {
            start = time;
            end = juce::jmax (end, time);
        }
        else
        {
            end = time;
            start = juce::jmin (start, time);
        }

        m_selection = { start, end };
        m_viewModel.setSelectedRange (m_selection);
        repaint();
        return;
    }

    if (mods.isLeftButtonDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        scrubTo (event);
}

void BarTrack::mouseUp (const juce::MouseEvent& event)
{
    // Both are ended before the early returns, so no way out of this method leaves a pan or an
    // interaction open.
    m_viewModel.endUserInteraction();
    m_panAddin.endPan();

    if (event.mods.isRightButtonDown() || event.mods.isCtrlDown())
        return;

    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (! m_selecting)
        return;

    // Runs the release point through the drag code so that the selection ends exactly there. This
    // has to come before m_selecting is cleared, or the call would scrub the playhead instead.
    mouseDrag (event);
    m_selecting = false;

    if (! m_selectionCancelled)
    {
        // A selection narrower than shortestLoopPixels on screen or not longer than
        // shortestLoopSeconds is taken for a slip of the hand.
        const auto& visible = m_viewModel.visibleRange;
        // With the visible range moved to begin at the selection's start, the x of its end is the
        // selection's width. With 10 s over 800 pixels, a selection from 4 to 4.5 s is 40 pixels
        // wide.
        const auto pixels = lyrax::TimeAxis::xOfTime (m_selection.getEnd(), visible.movedToStartAt (m_selection.getStart()), getWidth());
        const auto wideEnough = pixels.has_value() && lyrax::TimeAxis::truncatedPixel (*pixels) >= shortestLoopPixels;
        const auto longEnough = static_cast<double> (m_selection.getLength()) > shortestLoopSeconds;

        if (wideEnough && longEnough)
        {
            // The range is set before looping is switched on, so playback cannot loop over the
            // previous range in between.
            m_playHead.SetLoopingRange (m_selection);
            m_playHead.SetIsLooping (true);
        }
    }

    // The highlight is cleared whether the selection became a loop, was too small or was
    // cancelled.
    m_viewModel.setSelectedRange ({});
}

void BarTrack::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The event is converted to the target's coordinates, so that anything placed at the pointer
    // lands correctly there. With no enabled target the default handling passes the event on to
    // the parent.
    if (m_wheelTarget != nullptr && m_wheelTarget->isEnabled())
        m_wheelTarget->mouseWheelMove (event.getEventRelativeTo (m_wheelTarget), wheel);
    else
        juce::Component::mouseWheelMove (event, wheel);
}

bool BarTrack::keyPressed (const juce::KeyPress& key)
{
    if (m_selecting && key.getKeyCode() == escapeKeyCode)
    {
        // Only the flag is set: m_selecting stays true until the button is released, so that the
        // remaining drag is still recognised as a selection and ignored.
        m_selectionCancelled = true;
        m_viewModel.setSelectedRange ({});
    }
    // Returning false leaves the key unconsumed, so Escape and all other keys can still be handled
    // elsewhere.
    return false;
}
