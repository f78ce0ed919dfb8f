#pragma once

#include "base/ScaledImageFill.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <unordered_map>
#include <vector>

/** The pictures the note editor paints with, owned by the editor and used on the message
    thread only.

    The backdrop is everything under the notes (the row or lane background, the hovered
    lane and the spectrogram and activation images) drawn once at the component's size
    and kept between paints for as long as its `Key` stays the same. Scaling a long
    spectrogram onto the screen costs ten full-size fills; a repaint for a selection, an
    edit or a hover over the notes then costs one copy instead.

    At a pixel scale of 1 the notes are drawn onto a canvas that starts each paint as a
    copy of the backdrop and goes to the screen in one piece; drum markers go onto it by
    blending their small images directly, the arithmetic the software renderer uses for
    an image placed at whole pixels, without its clip-region work for each marker.

    Markers overlap many times over when a long stretch shows, so they are queued and
    drawn together, latest first: a pixel that a later marker covers opaquely is never
    drawn, opaque pixels are copied once, and the translucent ones still uncovered are
    blended afterwards in drawing order. The result is the sequential blend's, pixel for
    pixel. */
class NoteEditorCanvas
{
public:
    /** One image layer as the backdrop draws it: the image's columns `first` to `last`
        scaled into x0 .. x1, y0 .. y1 (component pixels). The image is only watched: the
        layer owns it, and an image is never redrawn once handed out. */
    struct ImageDraw
    {
        std::weak_ptr<juce::Image> image;
        int first = 0;
        int last = 0;
        float x0 = 0.0f;
        float x1 = 0.0f;
        float y0 = 0.0f;
        float y1 = 0.0f;
        bool activation = false;

        bool operator== (const ImageDraw& other) const;
    };

    /** Everything the backdrop shows, but for the images' pixels. */
    struct Key
    {
        int width = 0;
        int height = 0;
        float scale = 0.0f;
        juce::Range<double> visibleTime;
        juce::Rectangle<double> visibleArea;
        juce::Rectangle<int> noteArea;
        bool compact = false;
        bool keyShading = false;
        int hoveredRow = -1;
        juce::uint32 hoverColour = 0;
        std::vector<int> rowNotes;
        std::vector<ImageDraw> images;

        bool operator== (const Key& other) const;
    };

    /** The key to fill for this paint; its lists keep their room from paint to paint. */
    Key& nextKey() noexcept { return m_next; }

    /** Whether pictures can be kept for a paint at this pixel scale and the next key's
        size: whole scales only (so that the picture's pixels are the screen's), and no
        empty or unreasonably large picture. */
    bool canKeepPictures (float scale) const noexcept;

    /** Whether the kept backdrop shows what the next key describes. */
    bool isBackdropCurrent() const;

    /** Makes the backdrop the size of the next key (kept when it already is), remembers
        the key as the backdrop's and hands it out to be drawn on whole. It is cleared to
        black first unless `backgroundCoversAll` says that the first fill covers every
        pixel opaquely: nothing of the previous picture survives either way. */
    juce::Image& renewBackdrop (bool backgroundCoversAll);

    /** Draws `image` through `transform` (component pixels) onto the backdrop renewed
        last, at medium resampling quality, with the pixels the renderer would give; false
        when the renderer must draw it instead (see `ScaledImageFill::draw`). Between
        `renewBackdrop` and the next paint only, with no other clip than the backdrop's. */
    bool drawOnBackdrop (const juce::Image& image, const juce::AffineTransform& transform);

    /** Fills rows `from` to `to` (exclusive, backdrop pixels) of the backdrop renewed last
        with an opaque colour across its whole width, as an opaque fill of those rows
        through a graphics context would; false, drawing nothing, for a colour that is not
        opaque. Between `renewBackdrop` and the next paint only. */
    bool fillBackdropRows (int from, int to, juce::Colour colour);

    const juce::Image& getBackdrop() const noexcept { return m_backdrop; }
    /** The key the kept backdrop was drawn for. */
    const Key& getBackdropKey() const noexcept { return m_kept; }

    /** Copies the backdrop under `area` (component pixels, scale 1) onto the canvas and
        hands the canvas out, for the notes to be drawn on inside `area`. */
    juce::Image& startCanvas (juce::Rectangle<int> area);

    /** Blends a marker image onto the canvas with its top left at (x, y), inside the area
        given to `startCanvas`, exactly as the renderer blends an image drawn at whole
        pixels with full opacity, after the markers blended before it. The marker is
        queued: it shows once `drawQueuedMarkers` or `finishCanvas` ran. Only between
        `startCanvas` and `finishCanvas`; the image must stay unchanged until then. */
    void blendMarker (const juce::Image& marker, int x, int y);

    /** Draws the queued markers. Call it before anything else draws onto the canvas
        through a `juce::Graphics`, so that the drawing lands over them. */
    void drawQueuedMarkers();

    /** Draws the queued markers and ends the notes' drawing on the canvas; the canvas is
        then ready to be drawn. */
    void finishCanvas();

    const juce::Image& getCanvas() const noexcept { return m_canvas; }

    /** Lets go of both pictures (the editor is hidden); the next paint draws afresh. */
    void release();

private:
    /** The pixels of a marker image that hold something, in bands of 64 rows: for each
        column of a band one word with a bit for each opaque pixel and one with a bit for
        each translucent pixel, so that transparent pixels cost nothing and a column is
        weighed against the canvas's coverage bits in one step. The image is held so that
        its pixels stay the ones measured. */
    struct MarkerShape
    {
        juce::Image marker;
        int width = 0;
        int height = 0;
        std::vector<juce::uint64> opaque; ///< band by band, a word a column; bit i: the band's row i
        std::vector<juce::uint64> translucent; ///< the same for pixels neither opaque nor empty
        std::vector<juce::PixelARGB> pixels; ///< the image's pixels, row by row
        std::vector<juce::PixelRGB> opaquePixels; ///< the same as the canvas stores them, for copying
    };

    struct QueuedMarker
    {
        const MarkerShape* shape = nullptr;
        int x = 0;
        int y = 0;
    };

    /** A translucent marker pixel that no later marker covers. */
    struct TranslucentPixel
    {
        juce::PixelRGB* dest = nullptr;
        const juce::PixelARGB* source = nullptr;
    };

    const MarkerShape& shapeOf (const juce::Image& marker);

    Key m_next;
    Key m_kept;
    bool m_backdropValid = false;
    juce::Image m_backdrop;
    ScaledImageFill m_backdropFill;
    juce::Image m_canvas;
    std::unique_ptr<juce::Image::BitmapData> m_canvasPixels;
    juce::Rectangle<int> m_canvasArea;
    std::unordered_map<const juce::ImagePixelData*, MarkerShape> m_markerShapes;

    std::vector<QueuedMarker> m_queuedMarkers;
    /** For each band of canvas rows, latest first as they are found; blended in the
        reverse order. */
    std::vector<std::vector<TranslucentPixel>> m_translucentPixels;
    /** One bit per canvas pixel, set where a queued marker drawn already put an opaque
        pixel; all clear between two `drawQueuedMarkers`. Bit b of word w of column x
        stands for row 64 × w + b - 64, word w of every column lying at
        [w × canvas width + x]: the words of neighbouring columns lie side by side, and
        a spare word at the top and bottom of each column holds what reaches past the
        canvas. */
    std::vector<juce::uint64> m_covered;
};
