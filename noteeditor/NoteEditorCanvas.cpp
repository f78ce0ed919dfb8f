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

constexpr int bitsPerWord = 64;
/** The coverage bit of canvas row y is bit y + coverageMargin of its column. */
constexpr int coverageMargin = bitsPerWord;

/** Translucent marker pixels are blended in bands of this many canvas rows. */
constexpr int translucentBandRows = 16;

/** Bits 0..n - 1 set (0 <= n <= 64). */
juce::uint64 lowBits (int n) noexcept
{
    return n >= bitsPerWord ? ~juce::uint64 { 0 } : (juce::uint64 { 1 } << n) - 1;
}

int lowestSetBit (juce::uint64 word) noexcept
{
    return __builtin_ctzll (word);
}

/** Bits from..to - 1 set (0 <= from <= to <= 64). */
juce::uint64 bitRange (int from, int to) noexcept
{
    return lowBits (to) & ~lowBits (from);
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

bool NoteEditorCanvas::fillBackdropRows (int from, int to, juce::Colour colour)
{
    jassert (m_backdropValid);
    if (! colour.isOpaque() || ! m_backdropValid)
        return false;
    from = std::max (from, 0);
    to = std::min (to, m_backdrop.getHeight());
    if (to <= from)
        return true;

    // The first row pixel by pixel, the others copied from it.
    const juce::Image::BitmapData pixels (m_backdrop, juce::Image::BitmapData::readWrite);
    auto* first = reinterpret_cast<juce::PixelRGB*> (pixels.getLinePointer (from));
    juce::PixelRGB pixel;
    pixel.set (colour.getPixelARGB());
    std::fill (first, first + pixels.width, pixel);
    const auto bytes = static_cast<size_t> (pixels.width * pixels.pixelStride);
    for (int y = from + 1; y < to; ++y)
        std::memcpy (pixels.getLinePointer (y), first, bytes);
    return true;
}

juce::Image& NoteEditorCanvas::startCanvas (juce::Rectangle<int> area)
{
    jassert (m_backdropValid && m_kept.scale == 1.0f && m_queuedMarkers.empty());
    m_queuedMarkers.clear();
    if (m_canvas.isNull() || m_canvas.getBounds() != m_backdrop.getBounds())
    {
        m_canvas = juce::Image (juce::Image::RGB, m_backdrop.getWidth(), m_backdrop.getHeight(), false,
                                juce::SoftwareImageType());
        const auto words = static_cast<size_t> ((m_canvas.getHeight() + bitsPerWord - 1) / bitsPerWord + 2);
        m_covered.assign (words * static_cast<size_t> (m_canvas.getWidth()), 0);
        m_translucentPixels.resize (static_cast<size_t> ((m_canvas.getHeight() + translucentBandRows - 1) / translucentBandRows));
    }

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

    const auto& area = m_canvasArea;
    if (x >= area.getRight() || y >= area.getBottom() || x + marker.getWidth() <= area.getX()
        || y + marker.getHeight() <= area.getY())
        return;
    m_queuedMarkers.push_back ({ &shapeOf (marker), x, y });
}

void NoteEditorCanvas::drawQueuedMarkers()
{
    if (m_queuedMarkers.empty() || m_canvasPixels == nullptr)
    {
        m_queuedMarkers.clear();
        return;
    }

    // Latest first: an opaque pixel is copied where no later marker's opaque pixel lies,
    // and marks its place; translucent pixels left uncovered are kept for later. Every
    // pixel then holds the last opaque marker pixel over it (or the backdrop), and the
    // translucent pixels drawn after that one go over it in drawing order: the pixels
    // blending every marker in turn gives. Markers are weighed column by column: where
    // many overlap, most of a marker's columns are covered whole and cost one test.
    const auto& area = m_canvasArea;
    auto* const canvas = m_canvasPixels->data;
    const auto lineStride = static_cast<size_t> (m_canvasPixels->lineStride);
    constexpr int rgbBytes = sizeof (juce::PixelRGB);
    static_assert (rgbBytes == 3, "the canvas stores three bytes a pixel");
    jassert (m_canvasPixels->pixelStride == rgbBytes);
    auto coveredLeft = area.getRight();
    auto coveredRight = area.getX();

    const auto canvasWidth = static_cast<size_t> (m_canvas.getWidth());
    for (auto queued = m_queuedMarkers.rbegin(); queued != m_queuedMarkers.rend(); ++queued)
    {
        const auto& shape = *queued->shape;
        const auto left = std::max (queued->x, area.getX());
        const auto right = std::min (queued->x + shape.width, area.getRight());
        coveredLeft = std::min (coveredLeft, left);
        coveredRight = std::max (coveredRight, right);
        const auto firstColumn = static_cast<size_t> (left - queued->x);

        for (int band = 0; band * bitsPerWord < shape.height; ++band)
        {
            // The band's rows from `top` on, as bits from `position` on in the coverage
            // words `word` and `word + 1` of each column.
            const auto top = queued->y + band * bitsPerWord;
            const auto inside = bitRange (std::clamp (area.getY() - top, 0, bitsPerWord),
                                          std::clamp (area.getBottom() - top, 0, bitsPerWord));
            if (inside == 0)
                continue;
            const auto position = top + coverageMargin;
            const auto word = static_cast<size_t> (position / bitsPerWord);
            const auto shift = position % bitsPerWord;
            auto* const low = m_covered.data() + word * canvasWidth;
            auto* const high = low + canvasWidth;
            const auto* const opaqueBits = shape.opaque.data() + static_cast<size_t> (band) * static_cast<size_t> (shape.width);
            const auto* const translucentBits = shape.translucent.data() + static_cast<size_t> (band) * static_cast<size_t> (shape.width);
            const auto sourceRow = static_cast<size_t> (band * bitsPerWord * shape.width);

            for (int x = left; x < right; ++x)
            {
                const auto column = firstColumn + static_cast<size_t> (x - left);
                const auto at = static_cast<size_t> (x);
                const auto covered = shift == 0 ? low[at] : (low[at] >> shift) | (high[at] << (bitsPerWord - shift));
                const auto open = ~covered & inside;
                const auto opaque = opaqueBits[column] & open;
                const auto translucent = translucentBits[column] & open;
                if ((opaque | translucent) == 0)
                    continue;

                auto* const canvasColumn = canvas + static_cast<size_t> (x * rgbBytes);
                for (auto bits = opaque; bits != 0; bits &= bits - 1)
                {
                    const auto bit = lowestSetBit (bits);
                    std::memcpy (canvasColumn + static_cast<size_t> (top + bit) * lineStride,
                                 shape.opaquePixels.data() + sourceRow + static_cast<size_t> (bit * shape.width) + column, rgbBytes);
                }
                for (auto bits = translucent; bits != 0; bits &= bits - 1)
                {
                    const auto bit = lowestSetBit (bits);
                    const auto row = top + bit;
                    auto& pixel = m_translucentPixels[static_cast<size_t> (row / translucentBandRows)].emplace_back();
                    pixel.dest = reinterpret_cast<juce::PixelRGB*> (canvasColumn + static_cast<size_t> (row) * lineStride);
                    pixel.source = shape.pixels.data() + sourceRow + static_cast<size_t> (bit * shape.width) + column;
                }

                const auto cover = opaqueBits[column] & inside;
                low[at] |= cover << shift;
                if (shift != 0)
                    high[at] |= cover >> (bitsPerWord - shift);
            }
        }
    }

    // Band by band, so that the canvas rows blended on stay few at a time.
    for (auto& band : m_translucentPixels)
    {
        for (auto pixel = band.rbegin(); pixel != band.rend(); ++pixel)
            pixel->dest->blend (*pixel->source);
        band.clear();
    }

    // The bits set lie within the queued markers' columns.
    if (coveredLeft < coveredRight)
        for (auto row = m_covered.begin(); row != m_covered.end(); row += static_cast<std::ptrdiff_t> (canvasWidth))
            std::fill (row + coveredLeft, row + coveredRight, juce::uint64 { 0 });
    m_queuedMarkers.clear();
}

void NoteEditorCanvas::finishCanvas()
{
    drawQueuedMarkers();
    m_canvasPixels.reset();
}

void NoteEditorCanvas::release()
{
    m_queuedMarkers.clear();
    m_translucentPixels = {};
    m_canvasPixels.reset();
    m_backdrop = {};
    m_canvas = {};
    m_covered = {};
    m_backdropValid = false;
    m_markerShapes.clear();
}

const NoteEditorCanvas::MarkerShape& NoteEditorCanvas::shapeOf (const juce::Image& marker)
{
    const auto* pixelData = marker.getPixelData();
    if (const auto found = m_markerShapes.find (pixelData); found != m_markerShapes.end())
        return found->second;

    if (m_markerShapes.size() >= mostMarkerImages)
    {
        // The queued markers point into the cache.
        drawQueuedMarkers();
        m_markerShapes.clear();
    }

    MarkerShape shape;
    shape.marker = marker;
    shape.width = marker.getWidth();
    shape.height = marker.getHeight();
    const juce::Image::BitmapData pixels (marker, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < shape.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < shape.width; ++x)
        {
            shape.pixels.push_back (line[x]);
            shape.opaquePixels.emplace_back();
            shape.opaquePixels.back().set (line[x]);
        }
    }

    const auto bands = static_cast<size_t> ((shape.height + bitsPerWord - 1) / bitsPerWord);
    shape.opaque.assign (bands * static_cast<size_t> (shape.width), 0);
    shape.translucent.assign (shape.opaque.size(), 0);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
        {
            const auto alpha = shape.pixels[static_cast<size_t> (y * shape.width + x)].getAlpha();
            const auto at = static_cast<size_t> ((y / bitsPerWord) * shape.width + x);
            const auto bit = juce::uint64 { 1 } << (y % bitsPerWord);
            if (alpha == 255)
                shape.opaque[at] |= bit;
            else if (alpha != 0)
                shape.translucent[at] |= bit;
        }
    return m_markerShapes.emplace (pixelData, std::move (shape)).first->second;
}
