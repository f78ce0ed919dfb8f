/*
 * Draws a layer of bar lines, beat and subdivision lines, the selected time range and the loop,
 * and keeps a child marker at the play-head time. Time maps to x through the view model's visible
 * range, and the ruler lends the grid its colour and its width. Most listener callbacks only ask
 * for a repaint, and painting then reads the current state; the selection is the exception, kept
 * from its callback in m_selectedRange. The play-head marker takes a separate path: it is
 * repositioned directly on a resize, a change of the visible range or a call from outside, without
 * going through paint.
 */
#include "views/EditorOverlayComponent.h"

#include "ui/LyraxColourIds.h"
#include "views/TimeAxis.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr int loopLineTop = 18;            // loop lines reach up into the ruler's lower half
constexpr double noSnapLength = 4.0;       // quarter notes per grid cell without a snap division
constexpr double largestCellCount = 1.0e6; // more grid cells per bar than this are not drawn

/** The number of grid cells of `length` quarter notes in a bar of `beats` beats, taken to
    the nearest integer with halves to even; 0 when it is not a sensible count. */
std::int64_t cellsPerBar (std::int32_t beats, double length)
{
    // Ties go to the even count: 5 beats in cells of 2 quarter notes give 2.5, so 2, while 7 beats
    // give 3.5, so 4. The check below must come before the cast, because converting an infinite or
    // huge double to an integer is undefined.
    const auto cells = std::nearbyint (static_cast<double> (beats) / length);
    if (! std::isfinite (cells) || std::abs (cells) > largestCellCount)
        return 0;
    return static_cast<std::int64_t> (cells);
}

// Clamps while the value is still a double, so that a line far outside the view at high zoom keeps
// a coordinate the renderer can take.
float limitedCoordinate (double x)
{
    return static_cast<float> (juce::jlimit (-lyrax::TimeAxis::coordinateLimit, lyrax::TimeAxis::coordinateLimit, x));
}
} // namespace

EditorOverlayComponent::EditorOverlayComponent (PlayHeadState& playHead, ViewModel& viewModel, SongDataModel& song, BarTrack& ruler)
    : m_playHead (playHead),
      m_viewModel (viewModel),
      m_song (song),
      m_ruler (ruler),
      m_gridDrawer (*this, viewModel, playHead, song, true)
{
    m_gridDrawer.updateColours (m_ruler.findColour (LyraxColourIds::gridLineColourId));
    // Added hidden; placePlayheadMarker shows it once the play-head time has a position. Mouse
    // clicks are refused for the children as well, so they reach whatever lies beneath.
    addChildComponent (m_playheadMarker);
    setInterceptsMouseClicks (false, false);

    m_viewModel.listeners.add (this);
    m_playHead.listeners.add (this);
}

// Undoes the constructor's registrations, so the play-head state and the view model must both
// outlive the overlay.
EditorOverlayComponent::~EditorOverlayComponent()
{
    m_playHead.listeners.remove (this);
    m_viewModel.listeners.remove (this);
}

//==============================================================================
void EditorOverlayComponent::placePlayheadMarker (double seconds)
{
    const auto placed = lyrax::TimeAxis::xOfTime (seconds, m_viewModel.visibleRange, getWidth());
    if (! placed.has_value())
    {
        m_playheadMarker.setVisible (false);
        return;
    }

    // The marker starts one pixel early because its coloured line begins at local x = 1: a time at
    // pixel 100 gives bounds from 99 and a line from 100.
    m_playheadMarker.setBounds (lyrax::TimeAxis::truncatedPixel (*placed) - 1, 0, playheadMarkerWidth, getHeight());
    m_playheadMarker.setVisible (true);
}

void EditorOverlayComponent::resized()
{
    placePlayheadMarker (m_playHead.GetDisplayPlayheadTime());
}

void EditorOverlayComponent::PlayheadMarkerComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto top = juce::jmin (static_cast<float> (gridTop), h);
    const auto lineWidth = juce::jmax (0.0f, w - 2.0f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xb2)));
    g.fillRect (juce::Rectangle<float> (0.5f, top, lineWidth + 1.0f, h - top));
    g.setColour (findColour (LyraxColourIds::playheadColourId).withAlpha (static_cast<juce::uint8> (0xcc)));
    g.fillRect (juce::Rectangle<float> (1.0f, top, lineWidth, h - top));
}

//==============================================================================
void EditorOverlayComponent::onLoopRangeChanged (const juce::Range<float>&)
{
    repaint();
}

void EditorOverlayComponent::onLoopEnableChanged (bool)
{
    repaint();
}

void EditorOverlayComponent::onVisibleRangeChanged (const juce::Range<double>&)
{
    // The same time falls on another pixel once the range moves or zooms, so the marker is placed
    // again even when the play head stands still.
    placePlayheadMarker (m_playHead.GetDisplayPlayheadTime());
    repaint();
}

void EditorOverlayComponent::onSelectedRangeChanged (const juce::Range<float>& range)
{
    m_selectedRange = range;
    repaint();
}

void EditorOverlayComponent::onHostSelectedRangeChanged (const juce::Range<float>&)
{
    repaint();
}

//==============================================================================
void EditorOverlayComponent::paint (juce::Graphics& g)
{
    m_gridDrawer.updateColours (m_ruler.findColour (LyraxColourIds::gridLineColourId));

    const auto& visible = m_viewModel.visibleRange;
    const auto width = static_cast<double> (getWidth());
    // Written as negated comparisons so that NaN is rejected along with zero and negative values;
    // the helpers below divide by this length without checking it again.
    if (! (visible.getLength() > 0.0) || ! (width > 0.0) || ! std::isfinite (visible.getStart()))
        return;

    // Everything is placed relative to the visible start, at x0 on the song's axis.
    const auto x0 = visible.getStart() * width / visible.getLength();
    if (! std::isfinite (x0))
        return;

    // The order sets the layering: the loop's shading falls over both the grid and the selection.
    paintGrid (g, x0);
    paintSelection (g, x0);
    paintLoop (g, x0);
}

void EditorOverlayComponent::paintGrid (juce::Graphics& g, double x0)
{
    const auto width = static_cast<double> (getWidth());
    const auto height = getHeight();
    const auto rulerWidth = static_cast<double> (m_ruler.getWidth());
    const auto start = m_viewModel.visibleRange.getStart();
    const auto length = m_viewModel.visibleRange.getLength();

    // Bars are spaced by the ruler's width, so the time asked for is what fits here at that scale:
    // 800 pixels against a ruler of 1000 take 80% of the visible length.
    if (rulerWidth > 0.0)
        m_song.GetBeatsInRange (start, start + length * width / rulerWidth, true, true, m_beats);
    else
        m_song.GetBeatsInRange (0.0, 0.0, true, true, m_beats);

    if (m_beats.empty())
        return;

    auto cellLength = noSnapLength;
    if (const auto& snap = m_song.GetSnapNoteValue(); snap.has_value() && *snap > 0.0 && std::isfinite (*snap))
        cellLength = *snap;

    // The first two bar starts decide how far subdivisions are thinned: their number is
    // halved until they lie smallestSubdivisionSpacing apart, or only three are left.
    const SongDataModel::BarInfo* firstBar = nullptr;
    const SongDataModel::BarInfo* secondBar = nullptr;
    for (const auto& entry : m_beats)
    {
        // Entries with beat 1 are the bar starts; the other beats are skipped here and in the
        // loops below, since their lines are computed by dividing the bar.
        if (entry.beat != 1)
            continue;
        if (firstBar == nullptr)
            firstBar = &entry;
        else
        {
            secondBar = &entry;
            break;
        }
    }

    std::int64_t thinning = 1;
    if (firstBar != nullptr)
    {
        auto cells = cellsPerBar (firstBar->signatureValue, cellLength);
        if (cells >= 2 && secondBar != nullptr)
        {
            const auto barPixels = (secondBar->time - firstBar->time) * width / length;
            for (;;)
            {
                // With a spacing of 5, 16 cells in a 40-pixel bar lie 2.5 apart, so thinning
                // becomes 2 and the 8 cells left, 5 apart, pass.
                if (barPixels / static_cast<double> (cells) >= smallestSubdivisionSpacing)
                    break;
                thinning *= 2;
                // Thinning has already doubled here, so a bar whose last 2 or 3 cells are still
                // too close ends with a count of 1 and gets no inner lines. This also ends the
                // loop when both bars have the same time.
                if (cells <= 3)
                    break;
                cells /= 2;
            }
        }
    }

    const auto top = static_cast<float> (juce::jmin (height, gridTop) + 1);
    const auto lineHeight = static_cast<float> (height - juce::jmin (height, gridTop));
    const auto clip = g.getClipBounds();
    // Widened by a pixel on each side, since a line is centred on its x and may reach into the
    // clip from just outside.
    const auto clipLeft = static_cast<double> (clip.getX()) - 1.0;
    const auto clipRight = static_cast<double> (clip.getRight()) + 1.0;

    auto drawLine = [&] (double x, juce::Colour colour) {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (limitedCoordinate (x - 0.5), top, 1.0f, lineHeight));
    };

    const auto barColour = m_gridDrawer.getBarColour();
    const auto beatColour = m_gridDrawer.getBeatColour();
    const auto subdivisionColour = m_gridDrawer.getSubdivisionColour();

    // Bars less than a pixel apart get a line for every k-th bar only (k a power of two,
    // counted from bar 1, so that the choice stays put while the view pans).
    auto smallestBarGap = std::numeric_limits<double>::infinity();
    const SongDataModel::BarInfo* lastBar = nullptr;
    for (const auto& entry : m_beats)
    {
        if (entry.beat != 1)
            continue;
        if (lastBar != nullptr)
            smallestBarGap = juce::jmin (smallestBarGap, (entry.time - lastBar->time) * rulerWidth / length);
        lastBar = &entry;
    }
    const auto lineStride = static_cast<std::int64_t> (lyrax::TimeAxis::strideFor (smallestBarGap, 1.0));

    const SongDataModel::BarInfo* previous = nullptr;
    auto previousX = 0.0;
    for (const auto& entry : m_beats)
    {
        if (entry.beat != 1)
            continue;

        const auto x = rulerWidth * entry.time / length - x0;
        if (! std::isfinite (x))
            continue;

        // Counted from bar 1: a stride of 4 draws bars 1, 5 and 9.
        if (x >= clipLeft && x <= clipRight && (static_cast<std::int64_t> (entry.bar) - 1) % lineStride == 0)
            drawLine (x, barColour);

        // A bar's inner lines wait until the next bar start gives its right edge, so they are
        // drawn one entry late.
        if (previous != nullptr)
        {
            // Each bar uses its own signature but the shared thinning, so n can be 0. The
            // floating-point division then gives no usable step, and the n >= 2 test below rejects
            // it.
            const auto n = cellsPerBar (previous->signatureValue, cellLength) / thinning;
            const auto step = (x - previousX) / static_cast<double> (n);

            // Lines closer than a pixel would only smear the bar; lines off the clip are
            // not drawn at all.
            if (n >= 2 && step >= 1.0 && previousX <= clipRight && x >= clipLeft)
            {
                const auto beats = static_cast<std::int64_t> (previous->signatureValue);
                const auto beatEvery = n > beats ? n / beats : std::int64_t (0);
                const auto first = juce::jmax (std::int64_t (1), static_cast<std::int64_t> (std::ceil ((clipLeft - previousX) / step)));
                const auto last = juce::jmin (n - 1, static_cast<std::int64_t> (std::floor ((clipRight - previousX) / step)));

                for (auto j = first; j <= last; ++j)
                {
                    const auto isBeat = beatEvery == 0 || j % beatEvery == 0;
                    drawLine (previousX + static_cast<double> (j) * step, isBeat ? beatColour : subdivisionColour);
                }
            }
        }

        previous = &entry;
        previousX = x;
    }
}

void EditorOverlayComponent::paintSelection (juce::Graphics& g, double x0) const
{
    if (m_selectedRange.getStart() == m_selectedRange.getEnd())
        return;

    const auto width = static_cast<double> (getWidth());
    const auto length = m_viewModel.visibleRange.getLength();
    // Rounded before x0 is subtracted, so the band keeps the same pixel width while the view pans.
    // A selection that rounds to zero width is not drawn.
    const auto a = std::nearbyint (static_cast<double> (m_selectedRange.getStart()) * width / length);
    const auto b = std::nearbyint (static_cast<double> (m_selectedRange.getEnd()) * width / length);
    if (! std::isfinite (a) || ! std::isfinite (b))
        return;

    const auto left = juce::jmin (a, b);
    const auto right = b; // a range that ends before it starts draws nothing
    if (right <= left)
        return;

    g.setColour (findColour (LyraxColourIds::timeSelectionColourId).withAlpha (static_cast<juce::uint8> (0x80)));
    const auto leftX = limitedCoordinate (left - x0);
    const auto rightX = limitedCoordinate (right - x0);
    g.fillRect (juce::Rectangle<float> (leftX, 2.0f, rightX - leftX, static_cast<float> (juce::jmax (0, getHeight() - 4))));
}

void EditorOverlayComponent::paintLoop (juce::Graphics& g, double x0) const
{
    if (! m_playHead.isLooping.load())
        return;

    // Loaded once, so that both ends come from the same loop even if the range changes during the
    // paint.
    const auto loop = m_playHead.loopRange.load();
    const auto width = static_cast<double> (getWidth());
    const auto length = m_viewModel.visibleRange.getLength();
    const auto xs = static_cast<double> (loop.getStart()) * width / length - x0;
    const auto xe = static_cast<double> (loop.getEnd()) * width / length - x0;
    if (! std::isfinite (xs) || ! std::isfinite (xe))
        return;

    const auto height = static_cast<float> (getHeight());
    const auto top = juce::jmin (static_cast<float> (gridTop), height);
    const auto start = limitedCoordinate (xs);
    const auto end = limitedCoordinate (xe);
    const auto right = static_cast<float> (width);

    g.setColour (findColour (LyraxColourIds::loopOutsideColourId));
    // A start at 200 shades 0 to 200; a start left of the view gives zero width. The right-hand
    // shade begins one pixel after the end, leaving the end line's column unshaded, and covers the
    // whole view when the loop lies entirely to its left.
    g.fillRect (juce::Rectangle<float> (juce::jmin (start, 0.0f), top, juce::jmax (0.0f, start), height - top));
    g.fillRect (juce::Rectangle<float> (end + 1.0f, top, juce::jmax (0.0f, right - (end + 1.0f)), height - top));

    const auto lineHeight = juce::jmax (0.0f, height - static_cast<float> (loopLineTop));
    g.setColour (findColour (LyraxColourIds::loopPointsColourId));
    g.fillRect (juce::Rectangle<float> (start, static_cast<float> (loopLineTop), 1.0f, lineHeight));
    g.fillRect (juce::Rectangle<float> (end, static_cast<float> (loopLineTop), 1.0f, lineHeight));
}
