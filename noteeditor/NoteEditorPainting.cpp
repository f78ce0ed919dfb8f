// The note editor's painting: the row or lane background, the hovered lane, the image
// layers, the clip boundaries and the notes of the shown note layers. The first three
// make the picture under the notes that NoteEditorCanvas keeps between paints.

#include "noteeditor/NoteEditor.h"

#include "analysis/SpectrogramBase.h"
#include "analysis/SpectrogramBlock2d.h"
#include "noteeditor/NoteLayer.h"
#include "ui/LyraxColourIds.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
const juce::Colour g_clrForWhiteKeysBG { 0xff25282b };
const juce::Colour g_clrForBlackKeysBG { 0xff212326 };
constexpr std::array<int, 12> g_isWhiteKey { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 };

constexpr juce::uint8 hoveredLaneAlpha = 0x12;
constexpr float activationImageLatency = 0.048f; // seconds the activation frames lag the audio
constexpr float boundaryDash[] { 4.0f, 4.0f };
constexpr float boundaryThickness = 0.5f;
constexpr float shortestBoundary = 0.1f;

float strokeForRowHeight (float rowHeight)
{
    if (rowHeight < 12.0f)
        return 1.0f;
    if (rowHeight < 22.0f)
        return 3.0f;
    return 5.0f;
}

/** The first note whose start is at least `seconds`, by binary search over the
    start-sorted list. */
NoteEventList::Events::const_iterator firstStartingAtOrAfter (const NoteEventList::Events& events, double seconds)
{
    return std::partition_point (events.begin(), events.end(),
                                 [seconds] (const std::unique_ptr<NoteEvent>& e) { return e->startSecs < seconds; });
}
} // namespace

void NoteEditor::paint (juce::Graphics& g)
{
    // The background and images are drawn into a kept picture only when what they show
    // changed, then copied; the notes go over a copy of it (at scale 1) or straight over
    // it on the screen. The pixels are the ones drawing everything in place gives.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    describeBackdrop (m_canvas.nextKey(), scale);
    const auto& images = m_canvas.nextKey().images;

    if (! m_canvas.canKeepPictures (scale))
    {
        paintBackground (g, nullptr);
        paintImages (g, images, nullptr);
        paintLayersNotes (g, nullptr);
    }
    else
    {
        paintKeptPictures (g, scale);
    }

    if (m_rubberBandActive)
        paintZoomBand (g);
}

void NoteEditor::paintKeptPictures (juce::Graphics& g, float scale)
{
    if (! m_canvas.isBackdropCurrent())
    {
        juce::Graphics backdrop (m_canvas.renewBackdrop (backgroundFillsAll()));
        backdrop.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (backdrop, scale == 1.0f ? &m_canvas : nullptr);
        paintImages (backdrop, m_canvas.getBackdropKey().images, &m_canvas);
    }

    g.setOpacity (1.0f);
    if (scale != 1.0f)
    {
        g.drawImageTransformed (m_canvas.getBackdrop(), juce::AffineTransform::scale (1.0f / scale));
        paintLayersNotes (g, nullptr);
        return;
    }

    // With no layer shown nothing goes over the picture, which then needs no copy.
    if (m_shownLayers.empty())
    {
        g.drawImageAt (m_canvas.getBackdrop(), 0, 0);
        return;
    }

    const auto area = g.getClipBounds();
    {
        juce::Graphics notes (m_canvas.startCanvas (area));
        notes.reduceClipRegion (area);
        paintLayersNotes (notes, &m_canvas);
        m_canvas.finishCanvas();
    }
    g.drawImageAt (m_canvas.getCanvas(), 0, 0);
}

bool NoteEditor::backgroundFillsAll() const
{
    return IsCompactDrumRows() || ! m_showKeyShading;
}

void NoteEditor::paintBackground (juce::Graphics& g, NoteEditorCanvas* backdrop)
{
    const auto compact = IsCompactDrumRows();
    if (compact)
    {
        const auto rowHeight = getHeightOfNoteRow();
        fillAroundLanes (g, rowHeight);
        for (int lane = 0; lane < numDrumLanes; ++lane)
        {
            const auto colour = lane % 2 == 0 ? g_clrForWhiteKeysBG : g_clrForBlackKeysBG;
            const juce::Rectangle<float> area (0.0f, unitToY (drumLaneUnits * lane), static_cast<float> (getWidth()), rowHeight);
            g.setColour (colour);
            // On the kept picture (one pixel a unit) the rows the opaque lane covers whole
            // are filled across, taken one row inside its edges as in fillAroundLanes; the
            // graphics context fills the lane above and below them, whose edge rows it
            // gives the levels of the whole lane's edges (each edge's level depends on that
            // edge alone, in 256ths, as long as the pieces keep the lane's edges).
            const auto covered = rowsCoveredByLane (lane, rowHeight, 1.0f);
            const auto first = covered.getStart();
            const auto last = covered.getEnd();
            const auto above = juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), area.getRight(),
                                                                           static_cast<float> (first));
            const auto below = juce::Rectangle<float>::leftTopRightBottom (area.getX(), static_cast<float> (last),
                                                                           area.getRight(), area.getBottom());
            const auto in256ths = [] (float position) { return juce::roundToInt (256.0f * position); };
            if (backdrop != nullptr && backdrop->getBackdrop().getWidth() == getWidth() && last > first
                && in256ths (above.getBottom()) == 256 * first && in256ths (below.getBottom()) == in256ths (area.getBottom())
                && backdrop->fillBackdropRows (first, last, colour))
            {
                g.fillRect (above);
                g.fillRect (below);
                continue;
            }
            g.fillRect (area);
        }
    }
    else if (m_showKeyShading)
    {
        const auto clip = g.getClipBounds();
        // On the kept picture (one pixel a unit, drawn whole) a row is filled across.
        const auto wholeRows = backdrop != nullptr && clip == backdrop->getBackdrop().getBounds();
        auto previous = noNote;
        for (const auto note : m_binMidiNotes)
        {
            if (note == previous)
                continue;
            previous = note;
            const auto top = pitchRowUnits * (108 - note);
            const auto y0 = juce::roundToInt (unitToY (top));
            const auto y1 = juce::roundToInt (unitToY (top + pitchRowUnits));
            if (y1 <= clip.getY() || y0 >= clip.getBottom())
                continue;
            const auto colour = g_isWhiteKey[static_cast<size_t> (((note % 12) + 12) % 12)] == 1 ? g_clrForWhiteKeysBG
                                                                                                   : g_clrForBlackKeysBG;
            if (wholeRows && backdrop->fillBackdropRows (y0, y1, colour))
                continue;
            g.setColour (colour);
            g.fillRect (clip.getX(), y0, clip.getWidth(), y1 - y0);
        }
    }
    else
    {
        g.fillAll (juce::Colours::black);
    }

    if (IsDrumEditingContext() && m_hoveredDrumRow >= 0)
    {
        const auto rowUnits = compact ? drumLaneUnits : pitchRowUnits;
        g.setColour (findColour (LyraxColourIds::accentColourId).withAlpha (hoveredLaneAlpha));
        g.fillRect (juce::Rectangle<float> (0.0f, unitToY (rowUnits * m_hoveredDrumRow), static_cast<float> (getWidth()),
                                            getHeightOfNoteRow()));
        g.setOpacity (1.0f);
    }
}

void NoteEditor::fillAroundLanes (juce::Graphics& g, float rowHeight)
{
    // A row that a lane's opaque fill covers whole shows the lane's colour whatever lies
    // under it, so the base colour is filled only where no lane covers a row whole: the
    // same pixels as filling everything first, with one full-size fill less. A row is
    // taken as covered only one row inside the lane's edges, so that rounding never
    // leaves a row unfilled. At scales whose rows are not whole halves, quarters... of a
    // unit the base colour fills everything.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale != 1.0f && scale != 2.0f)
    {
        g.fillAll (g_clrForBlackKeysBG);
        return;
    }

    g.setColour (g_clrForBlackKeysBG);
    const auto width = static_cast<float> (getWidth());
    const auto fillRows = [&] (int from, int to) {
        if (to > from)
            g.fillRect (juce::Rectangle<float> (0.0f, static_cast<float> (from) / scale, width,
                                                static_cast<float> (to - from) / scale));
    };
    const auto bottom = static_cast<int> (std::ceil (static_cast<float> (getHeight()) * scale));
    auto uncovered = 0; // the first physical row not known to be covered yet
    for (int lane = 0; lane < numDrumLanes; ++lane)
    {
        const auto covered = rowsCoveredByLane (lane, rowHeight, scale);
        if (covered.isEmpty())
            continue;
        fillRows (uncovered, std::min (covered.getStart(), bottom));
        uncovered = std::max (uncovered, covered.getEnd());
    }
    fillRows (uncovered, bottom);
}

juce::Range<int> NoteEditor::rowsCoveredByLane (int lane, float rowHeight, float scale) const
{
    const auto top = unitToY (drumLaneUnits * lane);
    return { static_cast<int> (std::ceil (top * scale)) + 1, static_cast<int> (std::floor ((top + rowHeight) * scale)) - 1 };
}

void NoteEditor::describeBackdrop (NoteEditorCanvas::Key& key, float scale)
{
    key.width = getWidth();
    key.height = getHeight();
    key.scale = scale;
    key.visibleTime = m_viewModel.visibleRange;
    key.visibleArea = m_visibleArea;
    key.noteArea = m_noteArea;
    key.compact = IsCompactDrumRows();
    key.keyShading = m_showKeyShading;
    key.hoveredRow = IsDrumEditingContext() ? m_hoveredDrumRow : -1;
    key.hoverColour = key.hoveredRow >= 0 ? findColour (LyraxColourIds::accentColourId).getARGB() : 0;
    key.rowNotes.assign (m_binMidiNotes.begin(), m_binMidiNotes.end());
    describeImages (key.images);
}

void NoteEditor::describeImages (std::vector<NoteEditorCanvas::ImageDraw>& draws)
{
    draws.clear();
    const auto& visible = m_viewModel.visibleRange;
    for (const auto& layer : m_shownLayers)
    {
        auto* image = dynamic_cast<SpectrogramBase*> (layer.get());
        if (image == nullptr || ! layer->HasImage())
            continue;
        if (! (layer->GetEndTime() > visible.getStart() && layer->GetStartTime() < visible.getEnd()))
            continue;

        auto picture = image->GetImage();
        if (picture == nullptr || ! picture->isValid())
            continue;

        NoteEditorCanvas::ImageDraw draw;
        draw.first = std::max (0, image->ConvertTimeInSecsToBin (layer->GetSubsectionStartTime()));
        draw.last = std::min (picture->getWidth() - 1, image->ConvertTimeInSecsToBin (layer->GetSubsectionEndTime()));
        if (draw.last < draw.first)
            continue;
        draw.activation = dynamic_cast<SpectrogramBlock2d*> (layer.get()) != nullptr;
        const auto offset = draw.activation ? static_cast<float> (image->GetBinDurationSecs()) - activationImageLatency : 0.0f;
        const auto binsPerNote = image->GetBinsPerNote();
        if (binsPerNote <= 0)
            continue;

        draw.x0 = timeToX (layer->GetStartTime() + offset);
        draw.x1 = timeToX (layer->GetEndTime());
        draw.y0 = unitToY (0.0);
        draw.y1 = unitToY (static_cast<double> (picture->getHeight() * 9 / binsPerNote));
        if (draw.x1 <= draw.x0 || draw.y1 <= draw.y0)
            continue;
        draw.image = picture;
        draws.push_back (std::move (draw));
    }
}

void NoteEditor::paintImages (juce::Graphics& g, const std::vector<NoteEditorCanvas::ImageDraw>& draws,
                              NoteEditorCanvas* backdrop)
{
    const auto clip = g.getClipBounds();
    if (clip.isEmpty())
        return;

    for (const auto& draw : draws)
    {
        // The layer owns the image; a layer gone since the key was made shows nothing.
        const auto picture = draw.image.lock();
        if (picture == nullptr)
            continue;

        // The clip's columns, x0 to x1; of them only those under the clip region, with a
        // column to spare on each side for the interpolation, are handed to the
        // renderer as a sub-image that shares the pixels.
        const auto first = draw.first;
        const auto last = draw.last;
        const auto columnWidth = (draw.x1 - draw.x0) / static_cast<float> (last - first + 1);
        const auto from = juce::jlimit (first, last, first + static_cast<int> (std::floor ((clip.getX() - draw.x0) / columnWidth)) - 1);
        const auto to = juce::jlimit (first, last, first + static_cast<int> (std::ceil ((clip.getRight() - draw.x0) / columnWidth)) + 1);
        const auto columns = from == 0 && to == picture->getWidth() - 1
                                 ? *picture
                                 : picture->getClippedImage ({ from, 0, to - from + 1, picture->getHeight() });

        const auto transform = juce::AffineTransform::scale (columnWidth, (draw.y1 - draw.y0) / static_cast<float> (columns.getHeight()))
                                   .translated (draw.x0 + columnWidth * static_cast<float> (from - first), draw.y0);
        // Spectrograms resample bilinearly; the backdrop's own fill does that several
        // times faster than the renderer, to the same pixels.
        if (! draw.activation && backdrop != nullptr && backdrop->drawOnBackdrop (columns, transform))
            continue;

        g.setImageResamplingQuality (draw.activation ? juce::Graphics::lowResamplingQuality
                                                     : juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (columns, transform);
    }
}

void NoteEditor::paintLayersNotes (juce::Graphics& g, NoteEditorCanvas* canvas)
{
    juce::StringArray clipsWithBoundaries;
    const auto height = static_cast<float> (getHeight());

    for (const auto& layer : m_shownLayers)
    {
        const auto parts = PitchModel::GetLayerNameParts (layer->GetName());
        const auto clip = parts.size() > 1 ? parts[1] : juce::String();
        if (! clipsWithBoundaries.contains (clip))
        {
            if (canvas != nullptr)
                canvas->drawQueuedMarkers();
            clipsWithBoundaries.add (clip);
            const auto xs = timeToX (layer->GetStartTime());
            const auto xe = timeToX (layer->GetEndTime());
            g.setColour (juce::Colours::slategrey);
            for (const auto& line : { juce::Line<float> (xs + 1.0f, 0.0f, xs + 2.0f, height),
                                      juce::Line<float> (xe - 1.0f, 0.0f, xe, height) })
                if (line.getLength() >= shortestBoundary)
                    g.drawDashedLine (line, boundaryDash, 2, boundaryThickness);
        }

        if (auto* noteLayer = dynamic_cast<NoteLayer*> (layer.get()))
            paintNotesOf (g, *noteLayer, noteLayer != m_editingLayer, canvas);
    }
}

void NoteEditor::paintNotesOf (juce::Graphics& g, NoteLayer& layer, bool dimmed, NoteEditorCanvas* canvas)
{
    // The selection is drawn by following its notes: none may have gone elsewhere.
    layer.dropVanishedNotes();
    const auto notes = layer.GetNoteEvents();
    if (notes == nullptr)
        return;

    layer.refreshVelocityColours();
    const auto layout = layer.getRowLayout();
    const juce::PathStrokeType stroke (strokeForRowHeight (layout.rowHeight), juce::PathStrokeType::curved);
    if (layer.m_isDrumLayer)
        layer.updateMarkerPathCache (layout.markerHalfSize);

    const auto a = m_visibleTimeRange.getStart();
    const auto b = m_visibleTimeRange.getEnd();
    const auto o = static_cast<double> (layer.getTimeOffset());

    {
        // No spin lock: only the message thread changes a shown list, and the audio
        // thread, which only tries the lock, must not miss its notes while a paint runs.
        const auto& events = notes->events;

        if (layer.m_isDrumLayer)
        {
            // A hit is drawn h pixels to the right of its start: reach back that far.
            const auto w = std::abs (a - xToTime (layout.markerHalfSize));
            for (auto it = firstStartingAtOrAfter (events, a - (o + w)); it != events.end(); ++it)
            {
                if ((*it)->startSecs > b - o + w)
                    break;
                layer.drawNoteEvent (g, **it, layout, 0, stroke, false, dimmed, canvas);
            }
        }
        else
        {
            for (auto it = firstStartingAtOrAfter (events, a - (o + notes->longestDurationSecs)); it != events.end(); ++it)
            {
                if ((*it)->startSecs + o > b)
                    break;
                if ((*it)->endSecs + o < a)
                    continue;
                layer.drawNoteEvent (g, **it, layout, 0, stroke, false, dimmed, canvas);
            }
        }

        if (layer.m_isEditing)
            for (auto* note : layer.GetSelection().get())
                layer.drawNoteEvent (g, *note, layout, 0, stroke, true, dimmed, canvas);

        if (layer.m_isEditing && layer.m_bandActive)
        {
            if (canvas != nullptr)
                canvas->drawQueuedMarkers();
            paintSelectionBand (g, layer);
        }
    }
}

//==============================================================================
namespace
{
constexpr int bandTextMinimumWidth = 30; // bands this size or smaller carry no text
constexpr int bandTextMinimumHeight = 14;
constexpr float bandTextHeight = 13.0f;

/** The band's caption, inset 4 px left and right and 2 px top and bottom, top-left, one line. */
void drawBandText (juce::Graphics& g, juce::Rectangle<int> band, const juce::String& text)
{
    if (band.getWidth() <= bandTextMinimumWidth || band.getHeight() <= bandTextMinimumHeight)
        return;
    g.setFont (juce::Font (bandTextHeight));
    g.drawFittedText (text, band.reduced (4, 2), juce::Justification::topLeft, 1);
}

/** Each channel c becomes 255 - (255 - c) / 1.4; alpha kept. */
juce::Colour brighterBy40Percent (juce::Colour colour)
{
    auto channel = [] (juce::uint8 c) { return static_cast<juce::uint8> (255.0 - (255.0 - c) / 1.4); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}
} // namespace

void NoteEditor::paintSelectionBand (juce::Graphics& g, NoteLayer& layer)
{
    const auto band = layer.m_selectionBand;
    const auto base = layer.GetBaseColor();
    g.setColour (base.withAlpha (static_cast<juce::uint8> (0x1a)));
    g.fillRect (band);
    const auto outline = brighterBy40Percent (base);
    g.setColour (outline);
    g.drawRect (band, 1);
    drawBandText (g, band, "Select");
}

void NoteEditor::paintZoomBand (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto band = m_rubberBand;
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (bounds.getX(), bounds.getY(), bounds.getRight(), band.getY())
                    .getIntersection (bounds));
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (bounds.getX(), band.getBottom(), bounds.getRight(), bounds.getBottom())
                    .getIntersection (bounds));
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (bounds.getX(), band.getY(), band.getX(), band.getBottom())
                    .getIntersection (bounds));
    g.fillRect (juce::Rectangle<int>::leftTopRightBottom (band.getRight(), band.getY(), bounds.getRight(), band.getBottom())
                    .getIntersection (bounds));
    g.setColour (juce::Colours::aliceblue);
    g.drawRect (band.getIntersection (bounds), 1);
    drawBandText (g, band, "Zoom");
}
