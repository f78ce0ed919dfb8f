#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

/** Draws an ARGB software image scaled and translated onto an RGB software image with
    bilinear filtering, giving the very pixels the software renderer gives for
    `Graphics::drawImageTransformed` at medium resampling quality and full opacity, inside
    a rectangular clip.

    The renderer works out the source position of every destination pixel as it goes and
    decides for each one whether it lies inside the image, on an edge or outside it. For a
    transform without rotation or shear the source column depends on the destination
    column only and the source row on the destination row only, so this fill works both
    out once per draw: the rows for the covered area, the columns for each run of pixels
    that the coverage walk hands out (the same few runs on every line). Each source row is
    then weighed across once for a run and kept while the following lines read it, and
    each line only weighs two such rows down and blends the result, several pixels at a
    time with SSE2 (and SSSE3 for the blend where the processor has it). A source stored
    column by column (see ColumnMajorImage) is read in tiles instead: for a few
    destination columns at a time, each source column they need is read down and
    filtered across once, and the tile's lines are then weighed down and blended; a
    picture squeezed many columns to a pixel then reads only the columns it shows. The
    weights and the rounding are the renderer's, so the result is the same to the bit.

    One object keeps its tables between draws, so that a draw of the same size allocates
    nothing but the coverage tables (as the renderer does). Use it on one thread at a
    time. */
class ScaledImageFill
{
public:
    /** @param mayUseWideVectors  whether a source stored column by column may be drawn with
                                  AVX2 where the processor has it (the same pixels; tests
                                  turn it off to check the narrower path too) */
    explicit ScaledImageFill (bool mayUseWideVectors = true);

    /** Draws `source` through `transform` (source pixels to destination pixels) onto
        `destination`, inside `clip` (destination pixels), as a `juce::Graphics` made on
        `destination`, clipped to `clip`, with an opaque colour and medium resampling
        quality, would draw it with `drawImageTransformed (source, transform)`.

        Returns false, and leaves the destination untouched, when the fill does not cover
        the case and the caller should draw through the renderer: a destination that is not
        RGB or a source that is not ARGB, a transform that rotates, shears, mirrors or
        collapses, or one that is so close to a plain translation that the renderer copies
        the image instead of resampling it. */
    bool draw (juce::Image& destination, juce::Rectangle<int> clip, const juce::Image& source,
               const juce::AffineTransform& transform);

private:
    /** Where one destination column or row reads the source: two neighbouring source
        columns (or rows) and the weight of the second in 256ths. At the image's edges and
        outside it both are the nearest one and the weight is 0, which gives what the
        renderer's edge cases give. */
    struct Tap
    {
        std::uint32_t first = 0;  ///< byte offset of the first column in a row (or the row's index)
        std::uint32_t second = 0; ///< the same for the second
        std::uint32_t weight = 0; ///< 0 .. 255
    };

    /** The taps of a run of destination columns, as the renderer steps through a run
        that starts at `x` and holds `width` pixels. */
    struct ColumnRun
    {
        int x = 0;
        int width = 0;
        std::vector<Tap> taps;
    };

    /** One source row filtered across for the columns of a run: per column the four
        channels (in the source's byte order) weighed in 256ths, less 32768 so that
        they fit signed 16 bits for the down filter. */
    struct FilteredRow
    {
        int row = -1; ///< -1 while it holds nothing of this draw
        int x = 0;
        int width = 0;
        std::vector<std::int16_t> channels;
    };

    /** A fully covered run of a line of a source stored column by column, drawn after
        the coverage walk, tile by tile. */
    struct FullRun
    {
        int y = 0;
        int x = 0;
        int width = 0;
    };

    class Painter;

    const ColumnRun& columnsFor (int x, int width);
    const Tap& rowFor (int y) const noexcept { return m_rows[static_cast<size_t> (y - m_firstRow)]; }
    static Tap tapAt (int position256, int last, std::uint32_t stride);

    /** Blends a fully covered run of a line whose rows are `row`. */
    void blendRun (juce::PixelRGB* line, int x, int width, const Tap& row, const juce::Image::BitmapData& source);
    /** The two rows filtered across for `run`, filtering those not kept from the last line. */
    std::pair<const std::int16_t*, const std::int16_t*> filteredRows (const Tap& row, const ColumnRun& run,
                                                                      const juce::Image::BitmapData& source);
    static void filterAcross (FilteredRow& into, int row, const ColumnRun& run, const juce::Image::BitmapData& source);

    /** Draws the full runs kept from the walk over a source stored column by column:
        lines with the same run together, in tiles of a few columns, so that the source
        is read down the columns it needs, each one once. */
    void drawFullRuns (const juce::Image::BitmapData& destination, const juce::Image::BitmapData& source);
    /** Filters source rows firstRow to lastRow across for `count` columns of a tile. */
    void filterTileAcross (const Tap* columns, int count, int firstRow, int lastRow, const juce::Image::BitmapData& source);
    /** Weighs two filtered rows down into `m_resampled`, `count` pixels (rounded up to whole groups). */
    void resampleDown (const std::int16_t* upper, const std::int16_t* lower, std::uint32_t weight, int count);
    /** Blends `width` resampled pixels onto a line, of which `readable` pixels may be read. */
    static void blendResampled (juce::PixelRGB* line, int width, int readable, const std::uint32_t* pixels);

    juce::AffineTransform m_inverse;
    int m_lastColumn = 0;
    int m_lastRow = 0;
    std::uint32_t m_pixelStride = 0;
    std::vector<ColumnRun> m_columnRuns;
    size_t m_columnRunsUsed = 0;
    std::vector<Tap> m_rows; ///< the rows' taps, `first` and `second` as row indices
    int m_firstRow = 0;
    std::array<FilteredRow, 2> m_filtered;
    std::vector<std::uint32_t> m_resampled; ///< one run's pixels before they are blended, as `PixelARGB` holds them
    bool m_wideVectors = false;             ///< whether tiles are drawn with AVX2
    bool m_columnMajor = false;             ///< whether this draw's source is stored column by column
    std::vector<FullRun> m_fullRuns;        ///< kept from the walk when it is
    std::vector<std::int16_t> m_tile;       ///< a tile's source rows filtered across, as `FilteredRow` holds them
};
