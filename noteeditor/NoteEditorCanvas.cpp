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

int lowestSetBit (juce::uint64 word) noexcept
{
    return __builtin_ctzll (word);
}

/** Bits from..to - 1 set (0 <= from <= to <= 64). */
juce::uint64 bitRange (int from, int to) noexcept
{
    const auto below = [] (int n) { return n >= bitsPerWord ? ~juce::uint64 { 0 } : (juce::uint64 { 1 } << n) - 1; };
    return below (to) & ~below (from);
}

/** The 64 coverage bits of a column from bit `position` on. */
juce::uint64 coverageAt (const juce::uint64* column, int position) noexcept
{
    const auto word = static_cast<size_t> (position / bitsPerWord);
    const auto shift = position % bitsPerWord;
    return shift == 0 ? column[word] : (column[word] >> shift) | (column[word + 1] << (bitsPerWord - shift));
}

void cover (juce::uint64* column, int position, juce::uint64 bits) noexcept
{
    const auto word = static_cast<size_t> (position / bitsPerWord);
    const auto shift = position % bitsPerWord;
    column[word] |= bits << shift;
    if (shift != 0)
        column[word + 1] |= bits >> (bitsPerWord - shift);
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
    jassert (m_backdropValid && m_kept.scale == 1.0f && m_queuedMarkers.empty());
    m_queuedMarkers.clear();
    if (m_canvas.isNull() || m_canvas.getBounds() != m_backdrop.getBounds())
    {
        m_canvas = juce::Image (juce::Image::RGB, m_backdrop.getWidth(), m_backdrop.getHeight(), false,
                                juce::SoftwareImageType());
        m_coveredWordsPerColumn = static_cast<size_t> ((m_canvas.getHeight() + bitsPerWord - 1) / bitsPerWord + 2);
        m_covered.assign (m_coveredWordsPerColumn * static_cast<size_t> (m_canvas.getWidth()), 0);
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

    for (auto queued = m_queuedMarkers.rbegin(); queued != m_queuedMarkers.rend(); ++queued)
    {
        const auto& shape = *queued->shape;
        const auto y = queued->y;
        const auto left = std::max (queued->x, area.getX());
        const auto right = std::min (queued->x + shape.width, area.getRight());
        coveredLeft = std::min (coveredLeft, left);
        coveredRight = std::max (coveredRight, right);
        // Only a marker across the area's top or bottom needs its pieces cut.
        const auto whollyInside = y >= area.getY() && y + shape.height <= area.getBottom();

        for (int x = left; x < right; ++x)
        {
            const auto column = static_cast<size_t> (x - queued->x);
            auto* const covered = m_covered.data() + static_cast<size_t> (x) * m_coveredWordsPerColumn;
            auto* const canvasColumn = canvas + static_cast<size_t> (x * rgbBytes);
            for (auto index = shape.columnStarts[column]; index < shape.columnStarts[column + 1]; ++index)
            {
                const auto& piece = shape.pieces[index];
                const auto start = y + piece.start;
                auto inside = ~juce::uint64 { 0 };
                if (! whollyInside)
                {
                    const auto from = std::max (area.getY() - start, 0);
                    const auto to = std::min (area.getBottom() - start, bitsPerWord);
                    if (from >= to)
                        continue;
                    inside = bitRange (from, to);
                }

                const auto position = start + coverageMargin;
                const auto open = ~coverageAt (covered, position) & inside;
                for (auto bits = piece.opaque & open; bits != 0; bits &= bits - 1)
                {
                    const auto bit = lowestSetBit (bits);
                    const auto row = static_cast<size_t> (start + bit);
                    const auto source = static_cast<size_t> (piece.start + bit) * static_cast<size_t> (shape.width) + column;
                    std::memcpy (canvasColumn + row * lineStride, shape.opaquePixels.data() + source, rgbBytes);
                }
                for (auto bits = piece.translucent & open; bits != 0; bits &= bits - 1)
                {
                    const auto bit = lowestSetBit (bits);
                    const auto source = static_cast<size_t> (piece.start + bit) * static_cast<size_t> (shape.width) + column;
                    m_translucentPixels.push_back ({ x, start + bit, shape.pixels.data() + source });
                }
                cover (covered, position, piece.opaque & inside);
            }
        }
    }

    for (auto pixel = m_translucentPixels.rbegin(); pixel != m_translucentPixels.rend(); ++pixel)
        reinterpret_cast<juce::PixelRGB*> (canvas + static_cast<size_t> (pixel->y) * lineStride
                                           + static_cast<size_t> (pixel->x * rgbBytes))
            ->blend (*pixel->source);

    // The bits set lie within the queued markers' columns.
    if (coveredLeft < coveredRight)
        std::fill (m_covered.begin() + static_cast<std::ptrdiff_t> (static_cast<size_t> (coveredLeft) * m_coveredWordsPerColumn),
                   m_covered.begin() + static_cast<std::ptrdiff_t> (static_cast<size_t> (coveredRight) * m_coveredWordsPerColumn),
                   juce::uint64 { 0 });
    m_queuedMarkers.clear();
    m_translucentPixels.clear();
}

void NoteEditorCanvas::finishCanvas()
{
    drawQueuedMarkers();
    m_canvasPixels.reset();
}

void NoteEditorCanvas::release()
{
    m_queuedMarkers.clear();
    m_translucentPixels.clear();
    m_canvasPixels.reset();
    m_backdrop = {};
    m_canvas = {};
    m_covered = {};
    m_coveredWordsPerColumn = 0;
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

    for (int x = 0; x < shape.width; ++x)
    {
        shape.columnStarts.push_back (shape.pieces.size());
        const auto alphaAt = [&] (int y) { return shape.pixels[static_cast<size_t> (y * shape.width + x)].getAlpha(); };
        // Pieces start at the column's first pixel that holds something.
        for (int y = 0; y < shape.height;)
        {
            if (alphaAt (y) == 0)
            {
                ++y;
                continue;
            }
            MarkerShape::Piece piece;
            piece.start = y;
            for (int i = 0; i < bitsPerWord && y < shape.height; ++i, ++y)
            {
                const auto alpha = alphaAt (y);
                if (alpha == 255)
                    piece.opaque |= juce::uint64 { 1 } << i;
                else if (alpha != 0)
                    piece.translucent |= juce::uint64 { 1 } << i;
            }
            shape.pieces.push_back (piece);
        }
    }
    shape.columnStarts.push_back (shape.pieces.size());
    return m_markerShapes.emplace (pixelData, std::move (shape)).first->second;
}
