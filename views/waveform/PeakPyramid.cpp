/*
 * Builds and queries a minimum/maximum pyramid from a stream of block peaks. configure fixes the
 * shape; addBlockPeak then gathers blocks into a pending peak, and store writes each completed one
 * to level 0 and carries merged pairs upwards. rewind moves only the write position, so queries
 * keep answering from the old peaks until a rescan replaces them.
 */
#include "views/waveform/PeakPyramid.h"

#include <algorithm>

namespace lyrax::waveform
{
namespace
{
    int floorLog2 (long long n) noexcept
    {
        int result = 0;
        while ((n >>= 1) > 0)
            ++result;
        return result;
    }
} // namespace

void PeakPyramid::configure (long long lengthInSamples, long long peakSize)
{
    levels.clear(); // keeps the vector's storage
    samplesPerPeak = peakSize;
    blocksDone = 0;
    blocksInPending = 0;
    blocksHighWater = 0;
    pending = Peak::empty();
    tail = StoredPeak::empty();
    single = true;

    if (lengthInSamples <= 0 || samplesPerPeak <= 0)
        return;

    // Together with the + 1 below this rounds up: 1280 samples at 256 per peak give q = 4 and n =
    // 5, 1281 give n = 6.
    const auto q = (lengthInSamples - 1) / samplesPerPeak;
    if (q < 1)
        return;

    single = false;
    const auto n = q + 1;
    levels.reserve (static_cast<size_t> (floorLog2 (n) + 1));
    // Halving rounds down: 5 peaks give levels of 5, 2 and 1. The odd last peak has no parent and
    // is read at its own level.
    for (auto count = n; count >= 1; count >>= 1)
    {
        Level& level = levels.emplace_back();
        level.count = count;
        // Reserved up front so that appending a chunk during the scan never reallocates.
        level.chunks.reserve (static_cast<size_t> (((count - 1) >> 10) + 1));
    }
}

void PeakPyramid::addBlockPeak (const Peak& blockPeak)
{
    ++blocksDone;
    ++blocksInPending;
    pending.merge (blockPeak);

    const auto blocksPerPeak = samplesPerPeak / blockSize;
    if (! single && blocksInPending >= blocksPerPeak)
    {
        const auto packed = StoredPeak::pack (pending);
        // With 512 samples per peak, the fourth block completes index 4 / 2 - 1 = 1.
        const auto index = blocksDone / blocksPerPeak - 1;
        blocksInPending = 0;
        pending = Peak::empty();

        // In new territory the scan has no partial peak yet; during a rescan the old
        // tail still stands for the part beyond.
        if (blocksHighWater <= blocksDone)
            tail = StoredPeak::empty();
        blocksHighWater = std::max (blocksHighWater, blocksDone);

        store (packed, index);
        return;
    }

    if (blocksHighWater <= blocksDone)
        tail = StoredPeak::pack (pending);
    blocksHighWater = std::max (blocksHighWater, blocksDone);
}

void PeakPyramid::store (StoredPeak peak, long long index)
{
    for (auto& level : levels)
    {
        if (index > level.filled || index >= level.count)
            return; // outside what the scan can have reached: nothing to write

        if (index == level.filled)
        {
            if ((index & (chunkSize - 1)) == 0)
            {
                const auto size = std::min (level.count - index, chunkSize);
                level.chunks.push_back (std::make_unique<StoredPeak[]> (static_cast<size_t> (size))); // entries start empty
            }
            ++level.filled;
        }
        level.at (index) = peak; // below filled, a rescan overwrites

        // index | 1 is the odd one of the pair. In a rescan the sibling may still be the old one;
        // the parent is merged again when that sibling is rewritten.
        if (level.filled <= (index | 1))
            return; // the sibling is not written yet

        peak = StoredPeak::mergePair (level.at (index & ~1LL), level.at (index | 1));
        index >>= 1;
    }
}

void PeakPyramid::rewind() noexcept
{
    blocksDone = 0;
    blocksInPending = 0;
    pending = Peak::empty();
}

Peak PeakPyramid::query (long long start, long long end) const noexcept
{
    Peak result;
    if (end <= 0 || end <= start || start >= blocksHighWater * blockSize)
        return result;

    // The tail is merged whole, as it cannot be divided. Testing single first matters, because a
    // single pyramid has no levels[0].
    if (single || end > samplesPerPeak * levels[0].filled)
        result.merge (tail.unpack());
    if (single)
        return result;

    auto first = std::max (start, 0LL) / samplesPerPeak;
    const auto last = std::min ((end - 1) / samplesPerPeak + 1, levels[0].filled);
    const auto numLevels = static_cast<long long> (levels.size());

    // For peaks 2 to 8 (first = 2, last = 9) this reads level 1 at 1, level 2 at 1 and level 0 at
    // 8: three reads for seven peaks.
    while (first < last)
    {
        // The largest aligned block that fits the rest of the range.
        long long step = 1;
        long long level = 0;
        while (level + 1 < numLevels && step <= (last - first) / 2 && first % (2 * step) == 0)
        {
            step *= 2;
            ++level;
        }
        result.merge (levels[static_cast<size_t> (level)].at (first / step).unpack());
        first += step;
    }
    return result;
}

size_t PeakPyramid::estimateBytes (long long length, long long peakSize) noexcept
{
    if (length < 1 || peakSize <= 0 || (length - 1) / peakSize < 1)
        return 0;

    const auto n = (length - 1) / peakSize + 1;
    size_t bytes = 0;
    // Follows the level counts of configure: for 5 peaks, 68 + 56 + 52 = 176 bytes.
    for (auto m = n; m >= 1; m >>= 1)
        bytes += static_cast<size_t> (4 * m + 8 * ((m - 1) >> 10) + 48);
    return bytes;
}
} // namespace lyrax::waveform
