#include "base/ScaledImageFill.h"

#include "base/ColumnMajorImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
 #include <immintrin.h>
 #include <tmmintrin.h>
 #define LYRAX_SCALED_IMAGE_FILL_SSE2 1
#endif

namespace
{
/** Runs of columns kept between rows; the coverage walk hands out a few per row (an edge
    pixel, the run between, the other edge pixel), the same ones on every row. */
constexpr size_t mostColumnRuns = 16;

/** The renderer samples at pixel centres and starts its interpolation half a source
    pixel back, in 256ths. */
constexpr float pixelCentre = 0.5f;
constexpr int halfSourcePixel256 = 128;

/** The renderer's treatment of a coverage level: below this it blends with the level,
    from it on as if fully covered. */
constexpr int nearlyFullLevel = 0xfe;
constexpr std::uint32_t fullCoverage = 256;

/** Steps an integer from `from` towards `to` in `steps` equal parts, spreading the
    remainder as evenly as a line drawing algorithm does; `value` is the current one. */
struct EvenSteps
{
    EvenSteps (int from, int to, int steps, int offset) noexcept
        : numSteps (steps),
          step ((to - from) / steps),
          remainder ((to - from) % steps),
          error (remainder),
          value (from + offset)
    {
        if (error <= 0)
        {
            error += numSteps;
            remainder += numSteps;
            --step;
        }
        error -= numSteps;
    }

    void next() noexcept
    {
        error += remainder;
        value += step;
        if (error > 0)
        {
            error -= numSteps;
            ++value;
        }
    }

    int numSteps;
    int step;
    int remainder;
    int error;
    int value;
};
} // namespace

/** Receives the coverage walk of the image's outline within the clip and blends the
    resampled pixels line by line. */
class ScaledImageFill::Painter
{
public:
    Painter (ScaledImageFill& fill, const juce::Image::BitmapData& destination, const juce::Image::BitmapData& source)
        : m_fill (fill), m_destination (destination), m_source (source)
    {}

    void setEdgeTableYPos (int y) noexcept
    {
        m_y = y;
        m_line = reinterpret_cast<juce::PixelRGB*> (m_destination.getLinePointer (y));
        const auto& row = m_fill.rowFor (y);
        m_row = &row;
        const auto stride = static_cast<size_t> (m_source.lineStride);
        m_upper = m_source.data + row.first * stride;
        m_lower = m_source.data + row.second * stride;
        m_lowerWeight = row.weight;
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        m_line[x].blend (sample (m_fill.columnsFor (x, 1).taps.front()), static_cast<std::uint32_t> (level));
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        m_line[x].blend (sample (m_fill.columnsFor (x, 1).taps.front()), fullCoverage);
    }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        auto* out = m_line + x;
        if (level < nearlyFullLevel)
        {
            const auto& taps = m_fill.columnsFor (x, width).taps;
            for (int i = 0; i < width; ++i)
                out[i].blend (sample (taps[static_cast<size_t> (i)]), static_cast<std::uint32_t> (level));
            return;
        }
#if LYRAX_SCALED_IMAGE_FILL_SSE2
        if (m_fill.m_columnMajor)
            m_fill.m_fullRuns.push_back ({ m_y, x, width });
        else
            m_fill.blendRun (out, x, width, *m_row, m_source);
#else
        const auto& taps = m_fill.columnsFor (x, width).taps;
        for (int i = 0; i < width; ++i)
            out[i].blend (sample (taps[static_cast<size_t> (i)]));
#endif
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:
    /** The four source pixels around the tap weighed in 256ths across and down, with the
        renderer's rounding. */
    juce::PixelARGB sample (const Tap& column) const noexcept
    {
        const auto right = column.weight;
        const auto left = 256 - right;
        const auto down = m_lowerWeight;
        const auto up = 256 - down;
        const auto* a = m_upper + column.first;
        const auto* b = m_upper + column.second;
        const auto* c = m_lower + column.first;
        const auto* d = m_lower + column.second;
        const auto wa = left * up;
        const auto wb = right * up;
        const auto wc = left * down;
        const auto wd = right * down;

        std::uint32_t channel[4];
        for (size_t k = 0; k < 4; ++k)
            channel[k] = (256u * 128u + wa * a[k] + wb * b[k] + wc * c[k] + wd * d[k]) >> 16;

        juce::PixelARGB pixel;
        pixel.setARGB (static_cast<juce::uint8> (channel[juce::PixelARGB::indexA]),
                       static_cast<juce::uint8> (channel[juce::PixelARGB::indexR]),
                       static_cast<juce::uint8> (channel[juce::PixelARGB::indexG]),
                       static_cast<juce::uint8> (channel[juce::PixelARGB::indexB]));
        return pixel;
    }

    ScaledImageFill& m_fill;
    const juce::Image::BitmapData& m_destination;
    const juce::Image::BitmapData& m_source;
    int m_y = 0;
    juce::PixelRGB* m_line = nullptr;
    const Tap* m_row = nullptr;
    const juce::uint8* m_upper = nullptr;
    const juce::uint8* m_lower = nullptr;
    std::uint32_t m_lowerWeight = 0;
};

bool ScaledImageFill::draw (juce::Image& destination, juce::Rectangle<int> clip, const juce::Image& source,
                            const juce::AffineTransform& transform)
{
    if (destination.getFormat() != juce::Image::RGB || source.getFormat() != juce::Image::ARGB || ! source.isValid())
        return false;
    if (transform.mat01 != 0.0f || transform.mat10 != 0.0f || ! (transform.mat00 > 0.0f) || ! (transform.mat11 > 0.0f)
        || transform.isSingularity())
        return false;

    // Nearly a plain translation: the renderer copies the image to whole pixels then.
    constexpr float translationTolerance = 0.002f;
    if (std::abs (transform.mat00 - 1.0f) < translationTolerance && std::abs (transform.mat11 - 1.0f) < translationTolerance)
        return false;

    clip = clip.getIntersection (destination.getBounds());
    if (clip.isEmpty())
        return true;

    // The coverage of the image's outline within the clip, built as the renderer builds it.
    juce::EdgeTable coverage { juce::RectangleList<int> (clip) };
    juce::Path outline;
    outline.addRectangle (source.getBounds());
    coverage.clipToEdgeTable (juce::EdgeTable (coverage.getMaximumBounds(), outline, transform));
    if (coverage.isEmpty())
        return true;

    const juce::Image::BitmapData target (destination, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData pixels (source, juce::Image::BitmapData::readOnly);
    m_inverse = transform.inverted();
    m_lastColumn = source.getWidth() - 1;
    m_lastRow = source.getHeight() - 1;
    m_pixelStride = static_cast<std::uint32_t> (pixels.pixelStride);
    // Tiles read four pixels of a column at once.
    m_columnMajor = ColumnMajorImage::isColumnMajor (pixels) && pixels.lineStride == static_cast<int> (sizeof (juce::PixelARGB));
    m_fullRuns.clear();
    m_columnRunsUsed = 0;
    for (auto& filtered : m_filtered)
        filtered.row = -1;

    // Every destination row of the coverage reads the same two source rows all along.
    const auto rows = coverage.getMaximumBounds();
    m_firstRow = rows.getY();
    m_rows.resize (static_cast<size_t> (rows.getHeight()));
    for (int y = rows.getY(); y < rows.getBottom(); ++y)
    {
        auto x0 = static_cast<float> (rows.getX()) + pixelCentre;
        auto y0 = static_cast<float> (y) + pixelCentre;
        auto x1 = x0 + 1.0f;
        auto y1 = y0;
        m_inverse.transformPoints (x0, y0, x1, y1);
        m_rows[static_cast<size_t> (y - m_firstRow)] = tapAt (static_cast<int> (y0 * 256.0f) - halfSourcePixel256, m_lastRow, 1);
    }

    Painter painter (*this, target, pixels);
    coverage.iterate (painter);
#if LYRAX_SCALED_IMAGE_FILL_SSE2
    // The walk has blended everything but these; they cover other pixels.
    drawFullRuns (target, pixels);
#endif
    return true;
}

const ScaledImageFill::ColumnRun& ScaledImageFill::columnsFor (int x, int width)
{
    for (size_t i = 0; i < m_columnRunsUsed; ++i)
        if (m_columnRuns[i].x == x && m_columnRuns[i].width == width)
            return m_columnRuns[i];

    if (m_columnRunsUsed == mostColumnRuns)
        m_columnRunsUsed = 0;
    if (m_columnRuns.size() <= m_columnRunsUsed)
        m_columnRuns.resize (m_columnRunsUsed + 1);
    auto& run = m_columnRuns[m_columnRunsUsed++];
    run.x = x;
    run.width = width;
    run.taps.resize (static_cast<size_t> (width));

    // The run's ends at pixel centres taken back into the source, in 256ths, and the
    // columns between stepped evenly from one to the other.
    auto x0 = static_cast<float> (x) + pixelCentre;
    auto y0 = pixelCentre;
    auto x1 = x0 + static_cast<float> (width);
    auto y1 = y0;
    m_inverse.transformPoints (x0, y0, x1, y1);
    EvenSteps position (static_cast<int> (x0 * 256.0f), static_cast<int> (x1 * 256.0f), width, -halfSourcePixel256);
    for (auto& tap : run.taps)
    {
        tap = tapAt (position.value, m_lastColumn, m_pixelStride);
        position.next();
    }
    return run;
}

ScaledImageFill::Tap ScaledImageFill::tapAt (int position256, int last, std::uint32_t stride)
{
    const auto index = position256 >> 8;
    if (index >= 0 && index < last)
    {
        const auto first = static_cast<std::uint32_t> (index);
        return { first * stride, (first + 1) * stride, static_cast<std::uint32_t> (position256 & 255) };
    }
    const auto nearest = static_cast<std::uint32_t> (juce::jlimit (0, last, index));
    return { nearest * stride, nearest * stride, 0 };
}

#if LYRAX_SCALED_IMAGE_FILL_SSE2
namespace
{
/** Pixels the down filter resamples at once. */
constexpr int pixelsAtOnce = 4;
constexpr int bias16 = 32768;

size_t paddedPixels (int width)
{
    return static_cast<size_t> ((width + pixelsAtOnce - 1) / pixelsAtOnce * pixelsAtOnce);
}

/** Two 16-bit weights side by side, as the multiply-add of 16-bit pairs takes them. */
__m128i weightPair (std::uint32_t second)
{
    return _mm_set1_epi32 (static_cast<int> ((256u - second) | (second << 16)));
}

constexpr int byteOf (int index) { return index; }
static_assert (byteOf (juce::PixelRGB::indexR) == byteOf (juce::PixelARGB::indexR)
                   && byteOf (juce::PixelRGB::indexG) == byteOf (juce::PixelARGB::indexG)
                   && byteOf (juce::PixelRGB::indexB) == byteOf (juce::PixelARGB::indexB) && byteOf (juce::PixelARGB::indexA) == 3,
               "the byte shuffles below take the colour bytes of both pixel formats in the same order, alpha last");

/** Weighs four pixels of two filtered rows down: (upper × (256 - w) + lower × w + 128 ×
    256) / 65536 per channel, with the 32768 taken off each filtered value given back;
    `weights` is weightPair (w). */
struct DownFilter
{
    explicit DownFilter (std::uint32_t weight)
        : weights (weightPair (weight))
    {}

    __m128i operator() (const std::int16_t* upper, const std::int16_t* lower) const noexcept
    {
        const auto* a = reinterpret_cast<const __m128i*> (upper);
        const auto* b = reinterpret_cast<const __m128i*> (lower);
        return _mm_packus_epi16 (two (_mm_loadu_si128 (a), _mm_loadu_si128 (b)), two (_mm_loadu_si128 (a + 1), _mm_loadu_si128 (b + 1)));
    }

    __m128i two (__m128i a, __m128i b) const noexcept
    {
        const auto first = _mm_srli_epi32 (_mm_add_epi32 (_mm_madd_epi16 (_mm_unpacklo_epi16 (a, b), weights), rounding), 16);
        const auto second = _mm_srli_epi32 (_mm_add_epi32 (_mm_madd_epi16 (_mm_unpackhi_epi16 (a, b), weights), rounding), 16);
        return _mm_packs_epi32 (first, second);
    }

    __m128i weights;
    __m128i rounding = _mm_set1_epi32 (bias16 * 256 + 128 * 256);
};

/** Blends premultiplied pixels onto RGB pixels four at a time, each colour byte becoming
    min (255, source + destination × (256 - alpha) / 256) as the renderer's blend gives;
    `fourAt (i)` gives pixels i to i + 3 as `PixelARGB` holds them. Returns how many
    pixels it did, the rest being left for a blend pixel by pixel. `readable` pixels of
    the line from `line` on may be read (at least `width`), though only `width` are
    written. Needs the byte shuffle of SSSE3. */
template <typename FourPixels>
__attribute__ ((target ("ssse3"))) int blendOntoRgb (juce::PixelRGB* line, int width, int readable, FourPixels fourAt)
{
    auto* bytes = reinterpret_cast<juce::uint8*> (line);
    const auto spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto gather = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const auto alphaOfFront = _mm_setr_epi8 (3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const auto alphaOfBack = _mm_setr_epi8 (11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const auto full = _mm_set1_epi16 (256);
    const auto zero = _mm_setzero_si128();

    // Sixteen bytes are read for twelve: stop while they all lie in the line.
    int i = 0;
    for (; i + pixelsAtOnce <= width && i + 6 <= readable; i += pixelsAtOnce)
    {
        auto* at = bytes + 3 * i;
        const auto below = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (at)), spread);
        const auto over = fourAt (i);
        const auto front = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (below, zero),
                                                                           _mm_sub_epi16 (full, _mm_shuffle_epi8 (over, alphaOfFront))),
                                                          8),
                                          _mm_unpacklo_epi8 (over, zero));
        const auto back = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (below, zero),
                                                                          _mm_sub_epi16 (full, _mm_shuffle_epi8 (over, alphaOfBack))),
                                                         8),
                                         _mm_unpackhi_epi8 (over, zero));
        const auto packed = _mm_shuffle_epi8 (_mm_packus_epi16 (front, back), gather);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (at), packed);
        const auto last = _mm_cvtsi128_si32 (_mm_srli_si128 (packed, 8));
        std::memcpy (at + 8, &last, sizeof (last));
    }
    return i;
}

bool hasByteShuffles()
{
    static const bool has = __builtin_cpu_supports ("ssse3") != 0;
    return has;
}

/** Filters source rows across for one destination column of a tile, eight rows at a time
    with AVX2, as filterTileAcross does four at a time; returns the rows it did. `out`
    is the column's place in the tile's first row. */
__attribute__ ((target ("avx2"))) int filterColumnAcrossWide (std::int16_t* out, size_t rowValues, const juce::uint8* left,
                                                              const juce::uint8* right, std::uint32_t weight, int rows)
{
    const auto weights = _mm256_set1_epi32 (static_cast<int> ((256u - weight) | (weight << 16)));
    const auto bias = _mm256_set1_epi32 (bias16);
    const auto zero = _mm256_setzero_si256();
    int row = 0;
    for (; row + 8 <= rows; row += 8)
    {
        // Each 128-bit half works as the four-row step does: rows 0 - 3 and 4 - 7.
        const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (left + row * 4));
        const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (right + row * 4));
        const auto front = _mm256_unpacklo_epi8 (a, b);
        const auto back = _mm256_unpackhi_epi8 (a, b);
        const auto first = _mm256_packs_epi32 (_mm256_sub_epi32 (_mm256_madd_epi16 (_mm256_unpacklo_epi8 (front, zero), weights), bias),
                                               _mm256_sub_epi32 (_mm256_madd_epi16 (_mm256_unpackhi_epi8 (front, zero), weights), bias));
        const auto second = _mm256_packs_epi32 (_mm256_sub_epi32 (_mm256_madd_epi16 (_mm256_unpacklo_epi8 (back, zero), weights), bias),
                                                _mm256_sub_epi32 (_mm256_madd_epi16 (_mm256_unpackhi_epi8 (back, zero), weights), bias));
        const __m128i rowPairs[] { _mm256_castsi256_si128 (first), _mm256_castsi256_si128 (second), _mm256_extracti128_si256 (first, 1),
                                   _mm256_extracti128_si256 (second, 1) };
        auto* at = out + static_cast<size_t> (row) * rowValues;
        for (const auto pair : rowPairs)
        {
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (at), pair);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (at + rowValues), _mm_unpackhi_epi64 (pair, pair));
            at += 2 * rowValues;
        }
    }
    return row;
}

/** Weighs two filtered rows down and blends the result onto RGB pixels eight at a time
    with AVX2, as DownFilter and blendOntoRgb do four at a time; returns the pixels it
    did. `readable` as for blendOntoRgb. */
__attribute__ ((target ("avx2"))) int resampleOntoRgbWide (juce::PixelRGB* line, const std::int16_t* upper, const std::int16_t* lower,
                                                           std::uint32_t weight, int width, int readable)
{
    const auto weights = _mm256_set1_epi32 (static_cast<int> ((256u - weight) | (weight << 16)));
    const auto rounding = _mm256_set1_epi32 (bias16 * 256 + 128 * 256);
    const auto spread = _mm256_broadcastsi128_si256 (_mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const auto gather = _mm256_broadcastsi128_si256 (_mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const auto alphaOfFront = _mm256_broadcastsi128_si256 (_mm_setr_epi8 (3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1));
    const auto alphaOfBack = _mm256_broadcastsi128_si256 (_mm_setr_epi8 (11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1));
    const auto full = _mm256_set1_epi16 (256);
    const auto zero = _mm256_setzero_si256();
    auto* bytes = reinterpret_cast<juce::uint8*> (line);

    // Twenty-eight bytes are read for twenty-four: stop while they all lie in the line.
    int i = 0;
    for (; i + 8 <= width && i + 10 <= readable; i += 8)
    {
        // Down: each load holds four pixels, the first two in its lower half; packed, the
        // halves hold pixels i .. i + 3 and i + 4 .. i + 7 once the middle quarters swap.
        __m256i fours[2];
        for (int k = 0; k < 2; ++k)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (upper + (i + 4 * k) * 4));
            const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lower + (i + 4 * k) * 4));
            const auto first = _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_madd_epi16 (_mm256_unpacklo_epi16 (a, b), weights), rounding), 16);
            const auto second = _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_madd_epi16 (_mm256_unpackhi_epi16 (a, b), weights), rounding), 16);
            fours[k] = _mm256_packs_epi32 (first, second);
        }
        const auto over = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (fours[0], fours[1]), _MM_SHUFFLE (3, 1, 2, 0));

        // Blend: each half as blendOntoRgb blends four pixels.
        auto* at = bytes + 3 * i;
        const auto below = _mm256_shuffle_epi8 (
            _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (at))),
                                     _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at + 12)), 1),
            spread);
        const auto front = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (below, zero),
                                                                                    _mm256_sub_epi16 (full, _mm256_shuffle_epi8 (over, alphaOfFront))),
                                                                8),
                                             _mm256_unpacklo_epi8 (over, zero));
        const auto back = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (below, zero),
                                                                                   _mm256_sub_epi16 (full, _mm256_shuffle_epi8 (over, alphaOfBack))),
                                                               8),
                                            _mm256_unpackhi_epi8 (over, zero));
        const auto packed = _mm256_shuffle_epi8 (_mm256_packus_epi16 (front, back), gather);
        const __m128i halves[] { _mm256_castsi256_si128 (packed), _mm256_extracti128_si256 (packed, 1) };
        for (const auto half : halves)
        {
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (at), half);
            const auto last = _mm_cvtsi128_si32 (_mm_srli_si128 (half, 8));
            std::memcpy (at + 8, &last, sizeof (last));
            at += 12;
        }
    }
    return i;
}

bool hasWideVectors()
{
    static const bool has = __builtin_cpu_supports ("avx2") != 0;
    return has;
}
} // namespace

void ScaledImageFill::blendRun (juce::PixelRGB* line, int x, int width, const Tap& row, const juce::Image::BitmapData& source)
{
    const auto& run = columnsFor (x, width);
    const auto [upper, lower] = filteredRows (row, run, source);
    resampleDown (upper, lower, row.weight, width);
    blendResampled (line, width, width, m_resampled.data());
}

void ScaledImageFill::resampleDown (const std::int16_t* upper, const std::int16_t* lower, std::uint32_t weight, int count)
{
    if (m_resampled.size() < paddedPixels (count))
        m_resampled.resize (paddedPixels (count));

    const DownFilter down (weight);
    auto* out = reinterpret_cast<__m128i*> (m_resampled.data());
    const auto padded = static_cast<int> (paddedPixels (count));
    for (int i = 0; i < padded; i += pixelsAtOnce)
        _mm_storeu_si128 (out++, down (upper + i * 4, lower + i * 4));
}

void ScaledImageFill::blendResampled (juce::PixelRGB* line, int width, int readable, const std::uint32_t* pixels)
{
    const auto blended = hasByteShuffles() ? blendOntoRgb (line, width, readable,
                                                           [pixels] (int i) {
                                                               return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + i));
                                                           })
                                           : 0;
    const auto* resampled = reinterpret_cast<const juce::PixelARGB*> (pixels);
    for (int i = blended; i < width; ++i)
        line[i].blend (resampled[i]);
}

std::pair<const std::int16_t*, const std::int16_t*> ScaledImageFill::filteredRows (const Tap& row, const ColumnRun& run,
                                                                                   const juce::Image::BitmapData& source)
{
    const auto find = [&] (int wanted) -> FilteredRow* {
        for (auto& filtered : m_filtered)
            if (filtered.row == wanted && filtered.x == run.x && filtered.width == run.width)
                return &filtered;
        return nullptr;
    };
    const auto upperRow = static_cast<int> (row.first);
    const auto lowerRow = static_cast<int> (row.second);
    auto* upper = find (upperRow);
    auto* lower = find (lowerRow);
    // Rows move down the source line by line: a row not kept takes the slot the other
    // row of this line does not hold.
    if (upper == nullptr)
    {
        upper = lower == &m_filtered[0] ? &m_filtered[1] : &m_filtered[0];
        filterAcross (*upper, upperRow, run, source);
        if (lowerRow == upperRow)
            lower = upper;
    }
    if (lower == nullptr)
    {
        lower = upper == &m_filtered[0] ? &m_filtered[1] : &m_filtered[0];
        filterAcross (*lower, lowerRow, run, source);
    }
    return { upper->channels.data(), lower->channels.data() };
}

void ScaledImageFill::filterAcross (FilteredRow& into, int row, const ColumnRun& run, const juce::Image::BitmapData& source)
{
    into.row = row;
    into.x = run.x;
    into.width = run.width;
    // Padded to whole groups of the down filter; the padding's pixels are never blended.
    into.channels.assign (paddedPixels (run.width) * 4, 0);

    const auto* pixels = source.data + static_cast<size_t> (row) * static_cast<size_t> (source.lineStride);
    const auto zero = _mm_setzero_si128();
    const auto bias = _mm_set1_epi32 (bias16);
    // One column: its two source pixels' channels side by side as 16-bit pairs, weighed
    // (256 - w) and w, less the bias.
    const auto filterOne = [&] (const Tap& tap) {
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::memcpy (&left, pixels + tap.first, sizeof (left));
        std::memcpy (&right, pixels + tap.second, sizeof (right));
        const auto pairs = _mm_unpacklo_epi8 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (static_cast<int> (left)),
                                                                 _mm_cvtsi32_si128 (static_cast<int> (right))),
                                              zero);
        return _mm_sub_epi32 (_mm_madd_epi16 (pairs, weightPair (tap.weight)), bias);
    };

    auto* out = reinterpret_cast<__m128i*> (into.channels.data());
    const auto& taps = run.taps;
    size_t i = 0;
    // The columns lie far apart when the image is squeezed: ask for them a little ahead.
    constexpr size_t lookAhead = 16;
    for (; i + 2 <= taps.size(); i += 2)
    {
        if (i + lookAhead < taps.size())
            _mm_prefetch (reinterpret_cast<const char*> (pixels + taps[i + lookAhead].first), _MM_HINT_T0);
        _mm_storeu_si128 (out++, _mm_packs_epi32 (filterOne (taps[i]), filterOne (taps[i + 1])));
    }
    if (i < taps.size())
        _mm_storeu_si128 (out, _mm_packs_epi32 (filterOne (taps[i]), zero));
}
namespace
{
/** A tile: up to this many destination columns of a run, and the lines of a band whose
    source rows number up to this many (256 KB of rows filtered across at most). The two
    source columns of each destination column are read down in one go, which the
    processor's prefetching follows; the tile's filtered rows stay in the cache while its
    lines are weighed down and blended. */
constexpr int tileColumns = 32;
constexpr int mostTileRows = 1024;
constexpr size_t tileRowValues = static_cast<size_t> (tileColumns) * 4;
constexpr int cacheLine = 64;

/** Asks for the pixels of `rows` rows of two source columns stored column by column. */
void prefetchColumns (const juce::uint8* left, const juce::uint8* right, int rows)
{
    const auto bytes = rows * 4;
    for (int offset = 0; offset < bytes; offset += cacheLine)
    {
        _mm_prefetch (reinterpret_cast<const char*> (left + offset), _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (right + offset), _MM_HINT_T0);
    }
}

/** Asks for a span of destination bytes about to be blended (read, then written). */
void prefetchForWriting (const juce::uint8* first, size_t bytes)
{
    const auto* end = first + bytes;
    for (auto* at = first; at < end; at += cacheLine)
        __builtin_prefetch (at, 1, 3);
    __builtin_prefetch (end - 1, 1, 3);
}

/** Lines of a tile whose destination pixels are asked for ahead of their blend. */
constexpr size_t linesAhead = 4;
} // namespace

void ScaledImageFill::drawFullRuns (const juce::Image::BitmapData& destination, const juce::Image::BitmapData& source)
{
    size_t first = 0;
    while (first < m_fullRuns.size())
    {
        // Following lines with the same run read the same source columns.
        const auto& start = m_fullRuns[first];
        auto end = first + 1;
        while (end < m_fullRuns.size() && m_fullRuns[end].x == start.x && m_fullRuns[end].width == start.width
               && m_fullRuns[end].y == m_fullRuns[end - 1].y + 1)
            ++end;
        const auto& run = columnsFor (start.x, start.width);

        // In bands of lines whose source rows fit a tile.
        for (auto bandStart = first; bandStart < end;)
        {
            auto firstRow = static_cast<int> (rowFor (m_fullRuns[bandStart].y).first);
            auto lastRow = static_cast<int> (rowFor (m_fullRuns[bandStart].y).second);
            auto bandEnd = bandStart + 1;
            for (; bandEnd < end; ++bandEnd)
            {
                const auto& rows = rowFor (m_fullRuns[bandEnd].y);
                const auto low = std::min (firstRow, static_cast<int> (rows.first));
                const auto high = std::max (lastRow, static_cast<int> (rows.second));
                if (high - low + 1 > mostTileRows)
                    break;
                firstRow = low;
                lastRow = high;
            }

            for (int tile = 0; tile < start.width; tile += tileColumns)
            {
                const auto count = std::min (tileColumns, start.width - tile);
                filterTileAcross (run.taps.data() + tile, count, firstRow, lastRow, source);
                for (auto line = bandStart; line < bandEnd; ++line)
                {
                    // Each line of a tile lies in other cache lines and pages than the last.
                    if (line + linesAhead < bandEnd)
                        prefetchForWriting (destination.getPixelPointer (start.x + tile, m_fullRuns[line + linesAhead].y),
                                            static_cast<size_t> (count) * sizeof (juce::PixelRGB));
                    const auto y = m_fullRuns[line].y;
                    const auto& rows = rowFor (y);
                    const auto* upper = m_tile.data() + static_cast<size_t> (static_cast<int> (rows.first) - firstRow) * tileRowValues;
                    const auto* lower = m_tile.data() + static_cast<size_t> (static_cast<int> (rows.second) - firstRow) * tileRowValues;
                    auto* pixels = reinterpret_cast<juce::PixelRGB*> (destination.getLinePointer (y)) + start.x + tile;
                    // Weighed down and blended in one go, the rest as for a run of a line.
                    const auto readable = start.width - tile;
                    auto blended = m_wideVectors ? resampleOntoRgbWide (pixels, upper, lower, rows.weight, count, readable) : 0;
                    if (hasByteShuffles())
                    {
                        const DownFilter down (rows.weight);
                        const auto* upperRest = upper + blended * 4;
                        const auto* lowerRest = lower + blended * 4;
                        blended += blendOntoRgb (pixels + blended, count - blended, readable - blended,
                                                 [&] (int i) { return down (upperRest + i * 4, lowerRest + i * 4); });
                    }
                    if (blended < count)
                    {
                        resampleDown (upper + blended * 4, lower + blended * 4, rows.weight, count - blended);
                        blendResampled (pixels + blended, count - blended, count - blended, m_resampled.data());
                    }
                }
            }
            bandStart = bandEnd;
        }
        first = end;
    }
}

void ScaledImageFill::filterTileAcross (const Tap* columns, int count, int firstRow, int lastRow,
                                        const juce::Image::BitmapData& source)
{
    const auto rows = lastRow - firstRow + 1;
    if (m_tile.size() < static_cast<size_t> (rows) * tileRowValues)
        m_tile.resize (static_cast<size_t> (rows) * tileRowValues);

    const auto zero = _mm_setzero_si128();
    const auto bias = _mm_set1_epi32 (bias16);
    const auto* top = source.data + static_cast<size_t> (firstRow) * static_cast<size_t> (source.lineStride);
    for (int column = 0; column < count; ++column)
    {
        // Down the two source columns, four pixels at a time: each pixel's channels from
        // both side by side as 16-bit pairs, weighed (256 - w) and w, less the bias, as
        // the rows are filtered across.
        const auto& tap = columns[column];
        const auto* left = top + tap.first;
        const auto* right = top + tap.second;
        const auto weights = weightPair (tap.weight);
        const auto filter = [&] (__m128i pairs) { return _mm_sub_epi32 (_mm_madd_epi16 (pairs, weights), bias); };
        auto* out = m_tile.data() + static_cast<size_t> (column) * 4;
        // The next column's source pixels are asked for while this one is filtered: each
        // column starts a fresh stream the processor would otherwise only begin to
        // follow after several misses.
        if (column + 1 < count)
            prefetchColumns (top + columns[column + 1].first, top + columns[column + 1].second, rows);
        int row = m_wideVectors ? filterColumnAcrossWide (out, tileRowValues, left, right, tap.weight, rows) : 0;
        out += static_cast<size_t> (row) * tileRowValues;
        for (; row + 4 <= rows; row += 4, out += 4 * tileRowValues)
        {
            const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (left + row * 4));
            const auto b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (right + row * 4));
            const auto front = _mm_unpacklo_epi8 (a, b);
            const auto back = _mm_unpackhi_epi8 (a, b);
            const auto first = _mm_packs_epi32 (filter (_mm_unpacklo_epi8 (front, zero)), filter (_mm_unpackhi_epi8 (front, zero)));
            const auto second = _mm_packs_epi32 (filter (_mm_unpacklo_epi8 (back, zero)), filter (_mm_unpackhi_epi8 (back, zero)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out), first);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + tileRowValues), _mm_unpackhi_epi64 (first, first));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + 2 * tileRowValues), second);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + 3 * tileRowValues), _mm_unpackhi_epi64 (second, second));
        }
        for (; row < rows; ++row, out += tileRowValues)
        {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            std::memcpy (&a, left + row * 4, sizeof (a));
            std::memcpy (&b, right + row * 4, sizeof (b));
            const auto pairs = _mm_unpacklo_epi8 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (static_cast<int> (a)),
                                                                     _mm_cvtsi32_si128 (static_cast<int> (b))),
                                                  zero);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out), _mm_packs_epi32 (filter (pairs), zero));
        }
    }
}

ScaledImageFill::ScaledImageFill (bool mayUseWideVectors)
    : m_wideVectors (mayUseWideVectors && hasWideVectors())
{
}
#else
ScaledImageFill::ScaledImageFill (bool)
{}
#endif
