// The peak pyramid: packing, shapes, scans, rescans and queries against the true
// minimum and maximum of the samples.

#include "views/waveform/PeakPyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace lyrax::waveform;

namespace
{
// One stored step, 1/32767, so that 32767 steps make full scale.
constexpr float unit = 3.0518509e-5f;

/** Scans samples into the pyramid block by block, as a source's worker does. */
void scan (PeakPyramid& pyramid, const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    // The default end of SIZE_MAX means "to the last sample"; clamping it also keeps the reads
    // inside the vector.
    to = std::min (to, samples.size());
    // Blocks are counted from the start given, so a scan that continues an earlier one must begin
    // at a multiple of 256. Only the last block may be shorter.
    for (auto start = from; start < to; start += 256)
    {
        Peak block;
        for (auto i = start; i < std::min (start + 256, to); ++i)
            block.merge ({ samples[i], samples[i] });
        // The block carries no position: the pyramid appends it after the previous one, so scans
        // must follow each other in order until a rewind.
        pyramid.addBlockPeak (block);
    }
}

std::vector<long long> levelCounts (const PeakPyramid& pyramid)
{
    std::vector<long long> counts;
    for (const auto& level : pyramid.getLevels())
        counts.push_back (level.count);
    return counts;
}

std::vector<float> constant (size_t count, float value)
{
    return std::vector<float> (count, value);
}
} // namespace

// Minimums round down and maximums round up, so the stored range never shrinks: 0.5 * 32767 =
// 16383.5 gives 16383 and 16384, and -0.25 * 32767 = -8191.75 gives -8192. Beyond full scale both
// ends stop at 32767 or -32767.
TEST (StoredPeak, PacksOutwardAndSaturatesAtFullScale)
{
    struct Case
    {
        float minimum, maximum;
        int storedMinimum, storedMaximum;
    };
    const Case cases[] = {
        { -1.0f, 1.0f, -32767, 32767 },
        { 0.5f, 0.5f, 16383, 16384 },
        { 1.5f, 1.5f, 32767, 32767 },
        { -1.5f, -1.5f, -32767, -32767 },
        { 0.0f, 0.0f, 0, 0 },
        { -0.25f, 0.75f, -8192, 24576 },
    };
    for (const auto& c : cases)
    {
        const auto stored = StoredPeak::pack ({ c.minimum, c.maximum });
        EXPECT_EQ (stored.storedMinimum(), c.storedMinimum) << c.minimum;
        EXPECT_EQ (stored.storedMaximum(), c.storedMaximum) << c.maximum;
    }

    // The low half holds the minimum, 0x7fff = 32767, and the high half the maximum, 0x8001 =
    // -32767. The inverted order marks a peak as empty, and merging any real range replaces both
    // ends.
    EXPECT_EQ (StoredPeak::pack (Peak::empty()).value, 0x80017fffu);
    EXPECT_EQ (StoredPeak::empty().storedMinimum(), 32767);
    EXPECT_EQ (StoredPeak::empty().storedMaximum(), -32767);
    EXPECT_TRUE (StoredPeak::empty().unpack().isEmpty());
}

// The extra float step covers rounding in the multiplication, which could otherwise land just
// inside the true range. Zero and full scale stay exact, so silence unpacks as silence and nothing
// exceeds 1.
TEST (StoredPeak, UnpacksOneFloatStepOutsideExceptAtZeroAndFullScale)
{
    const auto half = StoredPeak::fromParts (16383, 16384).unpack();
    EXPECT_EQ (half.minimum, std::nextafter (16383.0f * unit, -2.0f));
    EXPECT_EQ (half.maximum, std::nextafter (16384.0f * unit, 2.0f));

    const auto full = StoredPeak::fromParts (-32767, 32767).unpack();
    EXPECT_EQ (full.minimum, -1.0f);
    EXPECT_EQ (full.maximum, 1.0f);

    const auto zero = StoredPeak::fromParts (0, 0).unpack();
    EXPECT_EQ (zero.minimum, 0.0f);
    EXPECT_EQ (zero.maximum, 0.0f);

    // Round trip: the unpacked range always holds the packed one.
    std::mt19937 random (7);
    // The range goes past full scale on purpose. Those samples saturate when packed, which is why
    // the bounds below are limited to -1 and 1.
    std::uniform_real_distribution<float> value (-1.2f, 1.2f);
    for (int i = 0; i < 10000; ++i)
    {
        auto a = value (random);
        auto b = value (random);
        if (a > b)
            std::swap (a, b);
        const auto unpacked = StoredPeak::pack ({ a, b }).unpack();
        EXPECT_LE (unpacked.minimum, std::max (a, -1.0f));
        EXPECT_GE (unpacked.maximum, std::min (b, 1.0f));
    }
}

// Level 0 rounds up, so 257 samples at 256 per peak need 2 peaks; each further level halves and
// rounds down until 1 is left, as in 5, 2, 1. A source that fits in one peak, or is empty, has no
// levels at all.
TEST (PeakPyramid, ShapesLevelsByFloorHalving)
{
    struct Case
    {
        long long length, samplesPerPeak;
        bool single;
        std::vector<long long> counts;
    };
    const Case cases[] = {
        { 0, 256, true, {} },
        { 1, 256, true, {} },
        { 256, 256, true, {} },
        { 257, 256, false, { 2, 1 } },
        { 5 * 256, 256, false, { 5, 2, 1 } },
        { 5 * 256 - 1, 256, false, { 5, 2, 1 } },
        { 7 * 1024, 1024, false, { 7, 3, 1 } },
        { 1500 * 256, 256, false, { 1500, 750, 375, 187, 93, 46, 23, 11, 5, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        PeakPyramid pyramid;
        pyramid.configure (c.length, c.samplesPerPeak);
        EXPECT_EQ (pyramid.isSingle(), c.single) << c.length;
        EXPECT_EQ (levelCounts (pyramid), c.counts) << c.length;
        for (const auto& level : pyramid.getLevels())
            EXPECT_TRUE (level.chunks.empty()); // nothing allocated before the scan
    }
}

TEST (PeakPyramid, EstimatesBytesPerLevelAndChunk)
{
    struct Case
    {
        long long length, samplesPerPeak;
        size_t bytes;
    };
    // With one chunk a level costs 4 bytes a peak plus 48. For 257 samples that is 2 peaks and
    // then 1: 56 + 52 = 108 bytes. Sources within one peak cost nothing because they have no
    // levels.
    const Case cases[] = {
        { 0, 256, 0 },
        { 256, 256, 0 },
        { 257, 256, (4 * 2 + 48) + (4 * 1 + 48) },
        { 5 * 256, 256, (4 * 5 + 48) + (4 * 2 + 48) + (4 + 48) },
        // 1025 peaks, 11 levels: 4 bytes a peak, one more chunk pointer on level 0.
        { 1025 * 256, 256, 4 * 2048 + 8 + 11 * 48 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PeakPyramid::estimateBytes (c.length, c.samplesPerPeak), c.bytes) << c.length;
}

TEST (PeakPyramid, SourceWithinOnePeakAnswersFromItsTail)
{
    for (const long long length : { 1LL, 100LL, 256LL })
    {
        std::vector<float> samples (static_cast<size_t> (length), 0.0f);
        samples.front() = -0.5f;
        // With a single sample, front and back are the same element, so it must keep the -0.5 just
        // written.
        samples.back() = samples.size() > 1 ? 0.25f : -0.5f;

        PeakPyramid pyramid;
        pyramid.configure (length, 256);
        EXPECT_TRUE (pyramid.query (0, length).isEmpty()); // nothing scanned yet
        scan (pyramid, samples);

        // Asks for the first sample only, yet the maximum must reach the last one: a query answers
        // with the whole peak it touches, here the only one.
        const auto peak = pyramid.query (0, 1);
        EXPECT_EQ (peak.minimum, StoredPeak::pack ({ -0.5f, -0.5f }).unpack().minimum) << length;
        EXPECT_GE (peak.maximum, samples.back()) << length;
        EXPECT_EQ (pyramid.query (0, length).minimum, peak.minimum);
    }

    PeakPyramid empty;
    empty.configure (0, 256);
    EXPECT_TRUE (empty.query (0, 1000).isEmpty());
    EXPECT_TRUE (empty.query (-10, 10).isEmpty());
}

// Blocks of 256 mean two blocks to a peak. The third block, a single sample, opens peak 1 without
// completing it, so level 0 counts 2 peaks but has only 1 filled, and queries have to add the
// tail.
TEST (PeakPyramid, IncompleteLastPeakLivesInTheTail)
{
    // 513 samples at 512 per peak: two level-0 peaks, the second of a single sample
    // that never completes.
    auto samples = constant (513, 0.1f);
    samples[512] = 0.9f;

    PeakPyramid pyramid;
    pyramid.configure (513, 512);
    EXPECT_EQ (levelCounts (pyramid), (std::vector<long long> { 2, 1 }));
    scan (pyramid, samples);

    EXPECT_EQ (pyramid.getLevels()[0].filled, 1);
    EXPECT_NE (pyramid.getTail(), StoredPeak::empty());
    EXPECT_GE (pyramid.query (512, 513).maximum, 0.9f);
    EXPECT_LT (pyramid.query (0, 512).maximum, 0.2f); // the first peak alone
    EXPECT_GE (pyramid.query (0, 513).maximum, 0.9f);
}

TEST (PeakPyramid, OddLevelLeavesItsLastPeakWithoutParent)
{
    // Five level-0 peaks: levels of 5, 2 and 1; peak 4 is reached from level 0 only.
    auto samples = constant (5 * 256, 0.0f);
    // Sample 1027 falls in peak 4, the one without a parent, while sample 10 falls in peak 0,
    // which the top level covers.
    samples[4 * 256 + 3] = -0.75f;
    samples[10] = 0.5f;

    PeakPyramid pyramid;
    pyramid.configure (static_cast<long long> (samples.size()), 256);
    scan (pyramid, samples);

    std::vector<long long> filled;
    for (const auto& level : pyramid.getLevels())
        filled.push_back (level.filled);
    EXPECT_EQ (filled, (std::vector<long long> { 5, 2, 1 }));

    const auto top = pyramid.getLevels()[2].at (0).unpack();
    EXPECT_GE (top.maximum, 0.5f);
    EXPECT_GT (top.minimum, -0.75f); // the top covers peaks 0 to 3 only

    // The top peak alone would miss -0.75, so the query has to combine it with peak 4 from level
    // 0.
    const auto all = pyramid.query (0, 5 * 256);
    EXPECT_LE (all.minimum, -0.75f);
    EXPECT_GE (all.maximum, 0.5f);
}

TEST (PeakPyramid, AllocatesChunksOf1024AsTheScanReachesThem)
{
    PeakPyramid pyramid;
    pyramid.configure (1500 * 256, 256);
    // Taken after configure, which shapes the levels; the scans below only fill this level and add
    // chunks to it, so the reference is read again after each.
    const auto& level0 = pyramid.getLevels()[0];

    const auto samples = constant (1500 * 256, 0.25f);
    // Exactly 1024 peaks fill the first chunk to the brim; the second must not exist until peak
    // 1024 is written.
    scan (pyramid, samples, 0, 1024 * 256);
    EXPECT_EQ (level0.chunks.size(), 1u);
    EXPECT_EQ (level0.filled, 1024);

    scan (pyramid, samples, 1024 * 256, 1025 * 256);
    ASSERT_EQ (level0.chunks.size(), 2u);
    // The new chunk holds the remaining 476 peaks, empty until written.
    EXPECT_EQ (level0.at (1024).storedMaximum(), StoredPeak::pack ({ 0.25f, 0.25f }).storedMaximum());
    EXPECT_EQ (level0.at (1499), StoredPeak::empty());

    scan (pyramid, samples, 1025 * 256);
    EXPECT_EQ (level0.filled, 1500);
    EXPECT_EQ (level0.chunks.size(), 2u);
    EXPECT_GE (pyramid.query (0, 1500 * 256).maximum, 0.25f);
}

// Ranges are half open and cut to the scanned part, here samples 0 to 1023. One starting at 1023
// still finds a sample, one starting at 1024 finds none; likewise -300 to 0 holds nothing, but
// -300 to 1 holds sample 0.
TEST (PeakPyramid, AnswersNothingBeyondTheScannedPartOrForEmptyRanges)
{
    const auto samples = constant (10 * 256, 0.5f);
    PeakPyramid pyramid;
    pyramid.configure (static_cast<long long> (samples.size()), 256);
    scan (pyramid, samples, 0, 4 * 256);

    EXPECT_FALSE (pyramid.query (0, 4 * 256).isEmpty());
    EXPECT_FALSE (pyramid.query (4 * 256 - 1, 10 * 256).isEmpty());
    EXPECT_TRUE (pyramid.query (4 * 256, 10 * 256).isEmpty());
    EXPECT_TRUE (pyramid.query (100, 100).isEmpty());
    EXPECT_TRUE (pyramid.query (200, 100).isEmpty());
    EXPECT_TRUE (pyramid.query (-300, 0).isEmpty());
    EXPECT_FALSE (pyramid.query (-300, 1).isEmpty());
}

// The source has eight full peaks and a tail of 17 samples. After the rewind four peaks are
// rescanned, so old and new values stand side by side, and opposite signs show which of them a
// query used.
TEST (PeakPyramid, RewindOverwritesOnlyWhatIsRescanned)
{
    const auto before = constant (8 * 256 + 17, 0.25f);
    const auto after = constant (8 * 256 + 17, -0.5f);

    PeakPyramid pyramid;
    pyramid.configure (static_cast<long long> (before.size()), 256);
    scan (pyramid, before);

    pyramid.rewind();
    scan (pyramid, after, 0, 4 * 256);

    const auto rescanned = pyramid.query (0, 4 * 256);
    EXPECT_LE (rescanned.minimum, -0.5f);
    // A maximum below zero proves that the rescan replaced the old 0.25, on the upper levels too,
    // where merging would have kept it.
    EXPECT_LT (rescanned.maximum, 0.0f);

    const auto old = pyramid.query (4 * 256, 8 * 256 + 17);
    EXPECT_GT (old.minimum, 0.0f);
    EXPECT_GE (old.maximum, 0.25f);

    // The old tail still stands for the incomplete last peak.
    EXPECT_GE (pyramid.query (8 * 256, 8 * 256 + 17).maximum, 0.25f);
    // Nine blocks from the first scan: neither the rewind nor the shorter rescan lowers the mark.
    EXPECT_EQ (pyramid.getBlocksHighWater(), 9);
}

// Compares queries with a plain loop over the samples. An answer may be wider than the truth,
// since whole peaks reach past the range and packing rounds outward, but never narrower. The fixed
// seed makes a failing round repeatable.
TEST (PeakPyramid, EveryQueryContainsTheTrueMinimumAndMaximum)
{
    std::mt19937 random (20240601);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (int round = 0; round < 40; ++round)
    {
        const auto length = std::uniform_int_distribution<long long> (1, 200000) (random);
        // The last choice, the length itself, gives a source within one peak, which answers from
        // its tail.
        const long long peakSizes[] = { 256, 512, 1024, 4096, length };
        const auto samplesPerPeak = peakSizes[std::uniform_int_distribution<int> (0, 4) (random)];

        std::vector<float> samples (static_cast<size_t> (length));
        const auto loudness = std::uniform_real_distribution<float> (0.01f, 1.2f) (random);
        for (auto& s : samples)
            s = sample (random) * loudness;

        // Part of the sources only partly scanned.
        const auto scanned = round % 3 == 0 ? std::uniform_int_distribution<long long> (1, length) (random) : length;
        // Rounds up to whole blocks, as a scan delivers them, but not past the end: 300 becomes
        // 512, or the length if that is shorter.
        const auto scannedSamples = std::min (length, (scanned + 255) / 256 * 256);

        PeakPyramid pyramid;
        pyramid.configure (length, samplesPerPeak);
        scan (pyramid, samples, 0, static_cast<size_t> (scannedSamples));

        for (int q = 0; q < 200; ++q)
        {
            // The start is at most the last scanned sample and the end at least one further, so no
            // query is empty.
            auto a = std::uniform_int_distribution<long long> (0, scannedSamples - 1) (random);
            auto b = std::uniform_int_distribution<long long> (a + 1, scannedSamples) (random);
            const auto peak = pyramid.query (a, b);

            float low = samples[static_cast<size_t> (a)];
            float high = low;
            for (auto i = a; i < b; ++i)
            {
                low = std::min (low, samples[static_cast<size_t> (i)]);
                high = std::max (high, samples[static_cast<size_t> (i)]);
            }
            ASSERT_LE (peak.minimum, std::max (low, -1.0f)) << "length " << length << " per peak " << samplesPerPeak << " [" << a << ", " << b << ")";
            ASSERT_GE (peak.maximum, std::min (high, 1.0f)) << "length " << length << " per peak " << samplesPerPeak << " [" << a << ", " << b << ")";
        }
    }
}
