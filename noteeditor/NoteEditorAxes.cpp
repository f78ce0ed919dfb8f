// The note editor's axes: editor units and pixels, the visible area and its coupling
// to the ViewModel, the rows and compact drum lanes, the vertical fit, the scrollbars
// and the zoom by factor.

#include "noteeditor/NoteEditor.h"

#include "model/core/NoteEventList.h"
#include "noteeditor/NoteEditorHeaderInterface.h"
#include "noteeditor/NoteLayer.h"
#include "views/ViewScrollbarWithZoom.h"

#include <cmath>
#include <mutex>

namespace
{
constexpr int autoFitCommandId = 0x302225;
constexpr double smallestVerticalZoom = 0.1;
constexpr double smallestVisibleHeight = 0.01;
constexpr double smallestFittedShare = 0.1; // a fitted range spans at least a tenth of the axis

double roundHalfAwayFromZero (double value)
{
    return std::round (value);
}
} // namespace

//==============================================================================
float NoteEditor::timeToX (double seconds) const
{
    const auto& visible = m_viewModel.visibleRange;
    const auto span = visible.getLength();
    // The negated test also catches a NaN span, which a plain comparison with zero would let
    // through to the division.
    if (! (span > 0.0))
        return 0.0f;
    // The time is rounded to single precision first and the rest is computed in double. With 10 to
    // 20 s visible over 1000 pixels, 12.5 s gives x = 250.
    const auto t = static_cast<double> (static_cast<float> (seconds));
    const auto x = getWidth() * (t - visible.getStart()) / span;
    // Far-off times stay far off without overflowing what the renderer can take.
    return static_cast<float> (juce::jlimit (-1.0e7, 1.0e7, std::isfinite (x) ? x : 0.0));
}

// Inverse of timeToX, apart from its rounding and limits. Nothing is clamped: an x left of the
// editor or beyond its width gives a time outside the visible range.
double NoteEditor::xToTime (float x) const
{
    const auto& visible = m_viewModel.visibleRange;
    if (getWidth() <= 0)
        return visible.getStart();
    return visible.getStart() + x * visible.getLength() / getWidth();
}

// Maps the top of the visible area to the top of the note area and scales linearly from there.
// With units 100 to 400 visible in a note area 600 pixels high, unit 250 lies 300 pixels below its
// top. Units out of view give positions outside the note area.
float NoteEditor::unitToY (double unit) const
{
    const auto height = m_visibleArea.getHeight();
    if (! (height > 0.0))
        return 0.0f;
    return static_cast<float> (m_noteArea.getY() + m_noteArea.getHeight() * (unit - m_visibleArea.getY()) / height);
}

// Inverse of unitToY, but it guards the other divisor: here the note area's pixel height must not
// be zero. A y outside the note area gives a unit outside the visible area, so callers limit the
// result themselves.
double NoteEditor::yToUnit (float y) const
{
    if (m_noteArea.getHeight() <= 0)
        return 0.0;
    return (y - m_noteArea.getY()) * m_visibleArea.getHeight() / m_noteArea.getHeight() + m_visibleArea.getY();
}

//==============================================================================
bool NoteEditor::IsDrumEditingContext() const
{
    // A layer being edited decides by its own flag; the analysis of the edited track counts only
    // when there is none.
    if (m_editingLayer != nullptr)
        return m_editingLayer->m_isDrumLayer;
    return m_pitchModel.IsDrumAnalysis (editedTrackIndex());
}

// The setting alone is not enough: with it on, material that is not drums still gets pitch rows.
// Row height, row lookup and vertical zoom all depend on this combined answer.
bool NoteEditor::IsCompactDrumRows() const
{
    return m_compactDrumRows && IsDrumEditingContext();
}

float NoteEditor::getHeightOfNoteRow()
{
    const auto height = m_visibleArea.getHeight();
    if (! (height > 0.0))
        return 0.0f;
    const auto rowUnits = IsCompactDrumRows() ? drumLaneUnits : pitchRowUnits;
    return static_cast<float> (rowUnits * m_noteArea.getHeight() / height);
}

// Row 0 is the top row. Pitch rows count down from note 108, so row 48 is note 60; compact lanes
// take their note from the drum table. A row outside the current layout gives noNote.
int NoteEditor::GetMidiNoteForDisplayRow (int row) const
{
    if (IsCompactDrumRows())
        return row >= 0 && row < numDrumLanes ? LyraxMidiRows::drumNotes[static_cast<size_t> (row)] : noNote;
    return row >= 0 && row < numPitchRows ? 108 - row : noNote;
}

// Positions above or below the rows give the first or last row, never "no row", so a caller that
// needs to tell them apart must test y beforehand, as SetHoveredDrumRow does.
int NoteEditor::GetDisplayRowAtY (float y) const
{
    const auto compact = IsCompactDrumRows();
    const auto rowUnits = compact ? drumLaneUnits : pitchRowUnits;
    const auto unit = yToUnit (y);
    const auto row = std::isfinite (unit) ? std::floor (unit / rowUnits) : 0.0;
    return static_cast<int> (juce::jlimit (0.0, compact ? numDrumLanes - 1.0 : numPitchRows - 1.0, row));
}

// Both axes pass through here. The requested area is limited to the total area, rounded and
// stored, then the vertical range, zoom factors and sliders are brought into line with it. A
// request with a non-finite number changes nothing.
void NoteEditor::SetVisibleArea (juce::Rectangle<double> area)
{
    auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto W = m_totalArea.getWidth(), H = m_totalArea.getHeight();
    if (! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (w) || ! std::isfinite (h))
        return;

    if (h == 0.0)
        h = H;
    // Sizes are limited before positions, because the shifts below can only bring the area inside
    // the total area once it is no larger than that.
    w = std::min (w, W);
    h = std::min (h, H);

    if (x + w > m_totalArea.getX() + W)
        x = m_totalArea.getX() + W - w;
    if (x < m_totalArea.getX())
        x = m_totalArea.getX();
    if (y < m_totalArea.getY())
        y = m_totalArea.getY();
    if (y + h > m_totalArea.getY() + H)
        y = m_totalArea.getY() + H - h;

    x = roundHalfAwayFromZero (x);
    y = roundHalfAwayFromZero (y);
    w = roundHalfAwayFromZero (w);
    h = roundHalfAwayFromZero (h);

    const juce::Rectangle<double> result { x, y, w, h };
    // The comparison uses the rounded values, so a change too small to survive rounding ends here.
    // It also ends the recursion if passing on the vertical range leads back here with the same
    // area.
    if (result == m_visibleArea)
        return;

    const auto oldY = m_visibleArea.getY();
    m_visibleArea = result;

    setVerticalVisibleRangeIfDifferent ({ y, std::max (y, y + h) });

    // The time axis's own factor: the area's width is rounded to whole hundredths of the
    // song, which would turn a view of less than half a hundredth into a factor of 0 and
    // make the next zoom of either axis jump in time.
    const auto totalLength = m_viewModel.totalRange.getLength();
    m_zoomFactorX = totalLength > 0.0 ? m_viewModel.visibleRange.getLength() / totalLength : w / W;
    m_zoomFactorY = h / H;
    // Without dontSendNotification the slider's onValueChange would call setZoomFactor from within
    // this update.
    if (m_verticalScrollbar != nullptr)
        m_verticalScrollbar->zoomSlider.setValue (m_zoomFactorY, juce::dontSendNotification);
    if (m_horizontalScrollbar != nullptr)
        m_horizontalScrollbar->zoomSlider.setValue (m_zoomFactorX, juce::dontSendNotification);

    if (y != oldY)
        repaintHeaderPiano();
    repaint();
}

void NoteEditor::onVisibleRangeChanged (const juce::Range<double>& range)
{
    m_visibleTimeRange = range;
    const auto length = m_viewModel.totalRange.getLength();
    if (! (length > 0.0))
    {
        m_visibleArea.setWidth (0.0);
        return;
    }

    // Times become shares of the total width: 30 to 60 s of a 120 s song starts at a quarter of
    // totalWidthUnits and is a quarter wide.
    const auto x0 = range.getStart() * totalWidthUnits / length;
    const auto x1 = range.getEnd() * totalWidthUnits / length;
    const auto left = std::min (x0, x1);
    SetVisibleArea ({ left, m_visibleArea.getY(), x1 - left, m_visibleArea.getHeight() });

    // Set again because SetVisibleArea returns early when the rounded area is unchanged, while the
    // exact time span may still differ.
    m_zoomFactorX = m_viewModel.visibleRange.getLength() / length;
    if (m_horizontalScrollbar != nullptr)
        m_horizontalScrollbar->zoomSlider.setValue (m_zoomFactorX, juce::dontSendNotification);
}

void NoteEditor::onVerticalVisibleRangeChanged (const juce::Range<double>& range)
{
    // The rows move under the mouse when the vertical range changes, so the remembered row no
    // longer applies.
    SetHoveredDrumRow (-1);
    SetVisibleArea ({ m_visibleArea.getX(), range.getStart(), m_visibleArea.getWidth(), range.getLength() });
}

// Compares the wanted layout with m_drumLayoutActive and acts on the change: entering the lanes
// saves the pitch range and shows the full height, leaving them restores that range. It has to run
// after the setting or the drum context changes.
void NoteEditor::updateDrumRowLayout()
{
    auto leave = false;
    if (m_compactDrumRows)
    {
        const auto drums = IsDrumEditingContext();
        if (drums != m_drumLayoutActive)
        {
            m_drumLayoutActive = drums;
            SetHoveredDrumRow (-1);
            if (drums)
            {
                // Saved before the next call replaces the vertical range; afterwards the pitch
                // view could not be recovered.
                m_savedPitchRange = { m_visibleArea.getY(), std::max (m_visibleArea.getY(), m_visibleArea.getBottom()) };
                setVerticalVisibleRangeIfDifferent ({ 0.0, totalHeightUnits });
                if (m_editingLayer != nullptr)
                    m_editingLayer->DeselectHiddenNotes();
            }
            else
            {
                leave = true;
            }
        }
        else if (drums && m_editingLayer != nullptr)
        {
            // The lanes were already active, but the edited layer or its selection may differ from
            // last time, so notes without a lane are deselected again.
            m_editingLayer->DeselectHiddenNotes();
        }
    }
    else if (m_drumLayoutActive)
    {
        m_drumLayoutActive = false;
        SetHoveredDrumRow (-1);
        leave = true;
    }

    if (leave)
    {
        // An empty saved range means there is no pitch view to return to, so the notes are fitted
        // instead.
        if (m_savedPitchRange.getStart() != m_savedPitchRange.getEnd())
            setVerticalVisibleRangeIfDifferent (m_savedPitchRange);
        else
            autoFitMidiNotes();
    }

    updateVerticalScrollbar();
    repaintHeaderPiano();
    repaint();
}

void NoteEditor::SetCompactDrumRows (bool on)
{
    if (on == m_compactDrumRows)
        return;

    m_compactDrumRows = on;
    m_appSettings.StoreAndSave (AppSettings::Keys::compactDrumRows, on);
    updateDrumRowLayout();
    // For drums the fit replaces the range just restored. If there is no edited layer or it has no
    // notes, autoFitMidiNotes returns early and the restored range stays.
    if (! on && IsDrumEditingContext())
        autoFitMidiNotes();
    m_commandManager.commandStatusChanged();
}

void NoteEditor::autoFitMidiNotes()
{
    if (m_editingLayer == nullptr)
        return;

    if (m_compactDrumRows && m_editingLayer->m_isDrumLayer)
    {
        setVerticalVisibleRangeIfDifferent ({ 0.0, totalHeightUnits });
        return;
    }

    const auto notes = m_editingLayer->GetNoteEvents();
    if (notes == nullptr)
        return;

    int lo = 0, hi = 0;
    {
        // The lock covers only the search for the lowest and highest note; the view is changed
        // after it is released.
        const std::lock_guard<NoteEventList> lock (*notes);
        if (notes->events.empty())
            return;
        lo = hi = notes->events.front()->note;
        for (const auto& note : notes->events)
        {
            lo = std::min (lo, note->note);
            hi = std::max (hi, note->note);
        }
    }
    if (lo == 0 && hi == 0)
        return;

    // One empty row above the highest and below the lowest note.
    const auto top = hi < 20 ? 783.0 : pitchRowUnits * (107 - std::min (hi, 107));
    // Note n occupies the row 108 - n. For notes 60 to 72 the top is 35 rows down and the bottom
    // 50, which makes 15 rows: 13 for the notes and one spare at each end.
    const auto bottom = lo < 22 ? totalHeightUnits : pitchRowUnits * (110 - std::min (lo, 109));
    // A narrow range is widened to the minimum height, and the next line centres that height on
    // the notes.
    const auto height = std::max (bottom - top, smallestFittedShare * totalHeightUnits);
    const auto y = (top + bottom - height) / 2.0;

    // A copy, so that the exact times can be put back after the area, whose x and width are
    // rounded, has been set.
    const auto timeRange = m_viewModel.visibleRange;
    SetVisibleArea ({ m_visibleArea.getX(), y, m_visibleArea.getWidth(), height });
    m_viewModel.setVisibleRange (timeRange);
}

// While the compact lanes are shown the range is only remembered; updateDrumRowLayout applies it
// when they are left.
void NoteEditor::RestoreFullMidiVerticalRange (juce::Range<double> range)
{
    if (IsCompactDrumRows())
    {
        m_savedPitchRange = range;
        return;
    }
    setVerticalVisibleRangeIfDifferent (range);
}

void NoteEditor::AttachScrollbars (ViewScrollbarWithZoom* horizontal, ViewScrollbarWithZoom* vertical)
{
    m_horizontalScrollbar = horizontal;
    m_verticalScrollbar = vertical;

    if (m_horizontalScrollbar != nullptr)
        m_horizontalScrollbar->zoomSlider.setValue (m_zoomFactorX, juce::dontSendNotification);

    if (m_verticalScrollbar != nullptr)
    {
        m_verticalScrollbar->zoomSlider.setValue (m_zoomFactorY, juce::dontSendNotification);
        m_verticalScrollbar->fitButton.onClick = [this] { m_commandManager.invokeDirectly (autoFitCommandId, false); };
        // The pointer is tested again on each call because a later AttachScrollbars may clear it
        // while the old scrollbar still holds this callback.
        m_verticalScrollbar->zoomSlider.onValueChange = [this] {
            if (m_verticalScrollbar != nullptr)
                setZoomFactor (m_zoomFactorX, m_verticalScrollbar->zoomSlider.getValue());
        };
    }

    updateVerticalScrollbar();
}

void NoteEditor::updateVerticalScrollbar()
{
    if (m_verticalScrollbar == nullptr)
        return;
    // Disabled in the same cases in which setZoomFactor forces the vertical factor to 1.
    m_verticalScrollbar->setEnabled (! m_shownLayers.empty() && ! IsCompactDrumRows());
}

// Takes a pixel position, not a row; a negative y clears the hover. The bounds are tested first
// because GetDisplayRowAtY would otherwise turn an outside position into the nearest row.
void NoteEditor::SetHoveredDrumRow (int y)
{
    const auto row = y >= 0 && y < getHeight() && IsDrumEditingContext() ? GetDisplayRowAtY (static_cast<float> (y)) : -1;
    if (row == m_hoveredDrumRow)
        return;
    m_hoveredDrumRow = row;
    repaint();
    repaintHeaderPiano();
}

void NoteEditor::repaintHeaderPiano()
{
    if (m_header != nullptr)
        m_header->RepaintPiano();
}

void NoteEditor::resized()
{
    m_noteArea = getLocalBounds();
}

//==============================================================================
double NoteEditor::zoomReferenceTime() const
{
    // The chosen time keeps its place on screen during a zoom: playhead, left edge, middle or
    // mouse position. The playhead may lie outside the visible range.
    const auto& visible = m_viewModel.visibleRange;
    switch (static_cast<int> (m_viewModel.zoomRefPoint))
    {
        case 0:
            return m_playHeadState.GetDisplayPlayheadTime();
        case 1:
            return visible.getStart();
        case 2:
            return getWidth() > 0 ? visible.getStart() + visible.getLength() * 0.5 : 0.0;
        case 3:
            return getWidth() > 0 ? visible.getStart() + m_lastMousePos.x * visible.getLength() / getWidth() : 0.0;
        default:
            return 0.0;
    }
}

void NoteEditor::setZoomFactor (double zx, double zy)
{
    const auto totalLength = m_viewModel.totalRange.getLength();
    if (! (totalLength > 0.0) || ! std::isfinite (zx) || ! std::isfinite (zy))
        return;

    m_zoomFactorX = juce::jlimit (m_viewModel.zoomMin, m_viewModel.zoomMax, zx);
    m_zoomFactorY = juce::jlimit (smallestVerticalZoom, 1.0, zy);
    if (m_shownLayers.empty() || IsCompactDrumRows())
        m_zoomFactorY = 1.0;

    // Both fixed points are taken before either range changes, since they are computed from the
    // current view.
    const auto t = zoomReferenceTime();
    const auto yRef = yToUnit (static_cast<float> (m_lastMousePos.y));

    // The vertical axis, scaled about the unit under the mouse.
    const auto newHeight = std::max (m_zoomFactorY * totalHeightUnits, smallestVisibleHeight);
    const auto y = m_visibleArea.getY();
    const auto h = m_visibleArea.getHeight();
    auto top = y, height = h;
    if (h > 0.0)
    {
        // Both edges are scaled about yRef. With 100 to 300 visible, yRef 150 and a new height of
        // 100, the result is 125 to 225, and unit 150 stays a quarter of the way down.
        top = std::min (newHeight * (y - yRef) / h + yRef, newHeight * (y + h - yRef) / h + yRef);
        const auto bottom = std::max (newHeight * (y - yRef) / h + yRef, newHeight * (y + h - yRef) / h + yRef);
        height = bottom - top;
    }
    if (height == 0.0)
        height = totalHeightUnits;
    // The height is limited first, so that the upper limit for top in the next line cannot be
    // negative.
    height = std::min (height, totalHeightUnits);
    top = juce::jlimit (0.0, totalHeightUnits - height, top);

    setVerticalVisibleRangeIfDifferent ({ top, std::max (top, top + height) });

    // The time axis, scaled about the reference time.
    const auto& visible = m_viewModel.visibleRange;
    const auto span = visible.getLength();
    const auto newSpan = std::max (totalLength * m_zoomFactorX, ViewModel::minimumVisibleSpan);
    // With 10 to 30 s visible, t = 15 and a new span of 10 s, the scale is 0.5 and the range
    // becomes 12.5 to 22.5 s. An empty span cannot be scaled, so the new range then starts at t.
    const auto scale = span > 0.0 ? newSpan / span : 0.0;
    const auto start = span > 0.0 ? t - (t - visible.getStart()) * scale : t;
    const auto end = std::max (start, span > 0.0 ? t + (visible.getEnd() - t) * scale : t + newSpan);

    // The range stays as it is, so the handler is called directly to bring the area and the
    // factors into line with it.
    if (start == visible.getStart() && end == visible.getEnd())
        onVisibleRangeChanged (visible);
    else
        m_viewModel.setVisibleRange ({ start, end });

    // The sliders are set last, so they show the limited factors even when the requested ones were
    // out of range.
    if (m_verticalScrollbar != nullptr)
        m_verticalScrollbar->zoomSlider.setValue (m_zoomFactorY, juce::dontSendNotification);
    if (m_horizontalScrollbar != nullptr)
        m_horizontalScrollbar->zoomSlider.setValue (m_zoomFactorX, juce::dontSendNotification);
    repaintHeaderPiano();
    repaint();
}
