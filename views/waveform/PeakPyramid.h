#pragma once

#include "views/waveform/StoredPeak.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace lyrax::waveform
{
/** The overview of one channel of an audio source: one peak per samplesPerPeak samples
    at level 0, and above it levels of half as many peaks each, so that the minimum and
    maximum of any sample range are found from a logarithmic number of stored peaks.

    The scan feeds it the peaks of consecutive 256-sample blocks from sample 0. Stored
    peaks live in chunks of 1024 that are allocated when the scan first reaches them. A
    source whose whole length fits into one peak has no levels; its only peak is the
    tail, the packed copy of the peak under construction, which also stands for the
    last, incomplete level-0 peak of any source.

    Moved, never copied. Not thread-safe: the owning source's mutex guards every call.
*/
class PeakPyramid
{
public:
    static constexpr long long blockSize = 256;
    static constexpr long long chunkSize = 1024;

    struct Level
    {
        std::vector<std::unique_ptr<StoredPeak[]>> chunks; // 1024 peaks each, the last holds the rest
        long long filled = 0;                              // peaks written so far, in index order
        long long count = 0;

        StoredPeak& at (long long index) noexcept { return chunks[static_cast<size_t> (index >> 10)][index & (chunkSize - 1)]; }
        const StoredPeak& at (long long index) const noexcept { return chunks[static_cast<size_t> (index >> 10)][index & (chunkSize - 1)]; }
    };

    PeakPyramid() = default;
    PeakPyramid (PeakPyramid&&) noexcept = default;
    PeakPyramid& operator= (PeakPyramid&&) noexcept = default;
    PeakPyramid (const PeakPyramid&) = delete;
    PeakPyramid& operator= (const PeakPyramid&) = delete;

    /** Discards everything stored and shapes the pyramid for a source of that many
        samples, one level-0 peak per samplesPerPeak (a multiple of 256) samples. */
    void configure (long long lengthInSamples, long long samplesPerPeak);

    /** Adds the peak of the next 256-sample block of the scan (the source's last block
        may be shorter). */
    void addBlockPeak (const Peak& blockPeak);

    /** Restarts the scan at sample 0; what is stored stays until later blocks overwrite it. */
    void rewind() noexcept;

    /** Minimum and maximum over the samples [startSample, endSample), as far as the scan
        has reached; the empty Peak for an empty range or one beyond the scanned part. */
    Peak query (long long startSample, long long endSample) const noexcept;

    /** The bytes a pyramid of that shape takes when fully scanned: 0 when the source fits
        into one peak. */
    static size_t estimateBytes (long long length, long long samplesPerPeak) noexcept;

    long long getSamplesPerPeak() const noexcept { return samplesPerPeak; }
    long long getBlocksHighWater() const noexcept { return blocksHighWater; }
    const std::vector<Level>& getLevels() const noexcept { return levels; }
    bool isSingle() const noexcept { return single; }
    StoredPeak getTail() const noexcept { return tail; }

private:
    void store (StoredPeak peak, long long index);

    std::vector<Level> levels;
    Peak pending;
    StoredPeak tail;
    long long samplesPerPeak = blockSize;
    long long blocksDone = 0;
    long long blocksInPending = 0;
    long long blocksHighWater = 0;
    bool single = true;
};
} // namespace lyrax::waveform
