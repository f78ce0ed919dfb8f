#include "noteeditor/NoteEditorCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** Larger pictures are not kept: the editor then paints straight onto the screen. */
constexpr int largestKeptSide = 16384;
/** Marker images are one per colour and fill at one size, velocity colours up to 256 a
    layer; more means that sizes changed since. */
constexpr size_t mostMarkerImages = 1024;

bool sameImage (const std::weak_ptr<juce::Image>& a, const std::weak_ptr<juce::Image>& b)
{
    return ! a.expired() && ! a.owner_before (b) && ! b.owner_before (a);
}
} // namespace

bool NoteEditorCanvas::ImageDraw::operator== (const ImageDraw& other) const
{
    return sameImage (image, other.image) && first == other.first && last == other.last && x0 == other.x0
           && x1 == other.x1 && y0 == other.y0 && y1 == other.y1 && activation == other.activation;
}

bool NoteEditorCanvas::Key::operator== (const Key& other) const
{
    return width == other.width && height == other.height && scale == other.scale && visibleTime == other.visibleTime
           && visibleArea == other.visibleArea && noteArea == other.noteArea && compact == other.compact
           && keyShading == other.keyShading && hoveredRow == other.hoveredRow && hoverColour == other.hoverColour
           && rowNotes == other.rowNotes && images == other.images;
}

bool NoteEditorCanvas::canKeepPictures (float scale) const noexcept
{
    if (! (scale >= 1.0f) || scale != std::floor (scale))
        return false;
    const auto side = [scale] (int pixels) { return static_cast<double> (pixels) * scale; };
    return m_next.width > 0 && m_next.height > 0 && side (m_next.width) <= largestKeptSide
           && side (m_next.height) <= largestKeptSide;
}

bool NoteEditorCanvas::isBackdropCurrent() const
{
    return m_backdropValid && m_kept == m_next;
}

juce::Image& NoteEditorCanvas::renewBackdrop (bool backgroundCoversAll)
{
    const auto w = static_cast<int> (static_cast<float> (m_next.width) * m_next.scale);
    const auto h = static_cast<int> (static_cast<float> (m_next.height) * m_next.scale);
    if (m_backdrop.isNull() || m_backdrop.getWidth() != w || m_backdrop.getHeight() != h)
        m_backdrop = juce::Image (juce::Image::RGB, w, h, ! backgroundCoversAll, juce::SoftwareImageType());
    // Pitched rows need not cover the whole height: what they leave shows black, never an
    // earlier picture.
    else if (! backgroundCoversAll)
        m_backdrop.clear (m_backdrop.getBounds());
    std::swap (m_kept, m_next);
    m_backdropValid = true;
    return m_backdrop;
}

bool NoteEditorCanvas::drawOnBackdrop (const juce::Image& image, const juce::AffineTransform& transform)
{
    jassert (m_backdropValid);
    // As the renderer combines a drawing's transform with the pixel scale of the
    // backdrop's graphics context.
    const auto physical = m_kept.scale == 1.0f ? transform : transform.followedBy (juce::AffineTransform::scale (m_kept.scale));
    return m_backdropFill.draw (m_backdrop, m_backdrop.getBounds(), image, physical);
}

juce::Image& NoteEditorCanvas::startCanvas (juce::Rectangle<int> area)
{
    jassert (m_backdropValid && m_kept.scale == 1.0f);
    if (m_canvas.isNull() || m_canvas.getBounds() != m_backdrop.getBounds())
        m_canvas = juce::Image (juce::Image::RGB, m_backdrop.getWidth(), m_backdrop.getHeight(), false,
                                juce::SoftwareImageType());

    m_canvasArea = area.getIntersection (m_canvas.getBounds());
    if (! m_canvasArea.isEmpty())
    {
        const juce::Image::BitmapData from (m_backdrop, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (m_canvas, juce::Image::BitmapData::writeOnly);
        const auto bytes = static_cast<size_t> (m_canvasArea.getWidth() * to.pixelStride);
        for (int y = m_canvasArea.getY(); y < m_canvasArea.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (m_canvasArea.getX(), y), from.getPixelPointer (m_canvasArea.getX(), y), bytes);
    }

    m_canvasPixels = std::make_unique<juce::Image::BitmapData> (m_canvas, juce::Image::BitmapData::readWrite);
    return m_canvas;
}

void NoteEditorCanvas::blendMarker (const juce::Image& marker, int x, int y)
{
    jassert (m_canvasPixels != nullptr && marker.getFormat() == juce::Image::ARGB);
    if (m_canvasPixels == nullptr || marker.getFormat() != juce::Image::ARGB)
        return;

    const auto& shape = runsOf (marker);
    const juce::Image::BitmapData source (shape.marker, juce::Image::BitmapData::readOnly);
    const auto top = std::max (y, m_canvasArea.getY());
    const auto bottom = std::min (y + marker.getHeight(), m_canvasArea.getBottom());
    for (int row = top; row < bottom; ++row)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (row - y));
        const auto index = static_cast<size_t> (row - y);
        for (auto run = shape.rowStarts[index]; run < shape.rowStarts[index + 1]; ++run)
        {
            const auto& r = shape.runs[run];
            const auto from = std::max (x + r.start, m_canvasArea.getX());
            const auto to = std::min (x + r.end, m_canvasArea.getRight());
            if (from >= to)
                continue;

            auto* dest = reinterpret_cast<juce::PixelRGB*> (m_canvasPixels->getPixelPointer (from, row));
            const auto* src = line + (from - x);
            // An opaque pixel blended is the pixel itself.
            if (r.opaque)
                for (int i = from; i < to; ++i)
                    (dest++)->set (*src++);
            else
                for (int i = from; i < to; ++i)
                    (dest++)->blend (*src++);
        }
    }
}

void NoteEditorCanvas::finishCanvas()
{
    m_canvasPixels.reset();
}

void NoteEditorCanvas::release()
{
    m_canvasPixels.reset();
    m_backdrop = {};
    m_canvas = {};
    m_backdropValid = false;
    m_markerRuns.clear();
}

const NoteEditorCanvas::MarkerRuns& NoteEditorCanvas::runsOf (const juce::Image& marker)
{
    const auto* pixelData = marker.getPixelData();
    if (const auto found = m_markerRuns.find (pixelData); found != m_markerRuns.end())
        return found->second;

    if (m_markerRuns.size() >= mostMarkerImages)
        m_markerRuns.clear();

    MarkerRuns shape;
    shape.marker = marker;
    const juce::Image::BitmapData pixels (marker, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < marker.getHeight(); ++y)
    {
        shape.rowStarts.push_back (shape.runs.size());
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < marker.getWidth();)
        {
            const auto alpha = line[x].getAlpha();
            auto end = x + 1;
            if (alpha == 0)
            {
                while (end < marker.getWidth() && line[end].getAlpha() == 0)
                    ++end;
            }
            else
            {
                const auto opaque = alpha == 255;
                while (end < marker.getWidth() && line[end].getAlpha() != 0 && (line[end].getAlpha() == 255) == opaque)
                    ++end;
                shape.runs.push_back ({ x, end, opaque });
            }
            x = end;
        }
    }
    shape.rowStarts.push_back (shape.runs.size());
    return m_markerRuns.emplace (pixelData, std::move (shape)).first->second;
}
