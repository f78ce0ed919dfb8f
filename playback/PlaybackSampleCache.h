#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lyrax::ara
{
/** The resident copy of one ARA audio source's samples that playback reads: 32-bit float
    samples in pages of 65536 frames, covering what the source's playback regions use.

    One writer at a time fills it (a preparation worker inside prepare, holding
    prepareMutex; the document controller when it empties the cache). Readers on any
    thread, the audio thread included, take no lock: they pin one of two published
    snapshots of the page table by counting themselves into its slot, read, and leave.
    A writer builds a new snapshot, stores it in the slot readers are not using, bumps
    publishCount (whose lowest bit names the current slot), and frees the old snapshot
    and the pages that left the table only once the old slot's reader count is 0.

    Every page entry carries the cache generation it was read or confirmed under. The
    controller bumps the generation (bumpGeneration, under stateMutex) when the host says
    the samples changed: a page of an older generation counts as missing for isReady and
    for strict reads, although its samples stay readable until a preparation re-reads
    them. A re-read that finds bit-identical samples keeps the old buffer and the old
    content version, so playback has no change to smooth over.

    Built for ThreadSanitizer: everything two threads touch is a std::atomic or is guarded
    by prepareMutex or stateMutex (or the preparation pool's mutex), and there are no
    standalone fences. The reader's pin (raise the slot's count, then re-read publishCount)
    and the writer's drain (publish, then read the old slot's count) form a store-then-load
    handshake on both sides, so those operations are sequentially consistent: with
    acquire and release alone both sides could miss each other.

    Owned by its LyraxAraAudioSource; not copyable. Whoever owns it stops its loader and
    destroys its readers before destroying it.
*/
class PlaybackSampleCache
{
public:
    static constexpr int pageShift = 16;
    static constexpr int pageSize = 1 << pageShift; // frames per page
    static constexpr juce::int64 pageMask = pageSize - 1;

    /** Samples kept before and after each range a region uses, so that resampling and
        small moves find their neighbours resident. */
    static constexpr juce::int64 rangeMargin = 4096;

    /** One page's samples: numChannels × pageSize frames. */
    struct OwnedPage
    {
        explicit OwnedPage (int numChannels)
            : buffer (numChannels, pageSize)
        {}

        juce::AudioBuffer<float> buffer;
    };

    /** One entry of a snapshot's page table; a plain value copied between snapshots. */
    struct Page
    {
        OwnedPage* data = nullptr;           // null: never read, or the read failed
        std::uint64_t generation = 0;        // cache generation of the last read or confirmation
        std::uint64_t contentGeneration = 0; // generation under which these samples were read
        std::uint64_t contentVersion = 0;    // 0 for a first read, else the publishCount that published changed samples
    };

    /** A page table; immutable once published. */
    struct Snapshot
    {
        juce::int64 firstPage = 0; // page number of pages[0]
        std::vector<Page> pages;   // consecutive page numbers from firstPage
        double sampleRate = 0.0;
        int numChannels = 0;
        juce::int64 lengthInSamples = 0;
        std::uint64_t generation = 0;

        /** The entry of the page number, or null when it lies outside the table. */
        const Page* findPage (juce::int64 page) const noexcept;
    };

    /** The resumable progress of one fill request between calls of prepare. */
    struct Preparation
    {
        std::vector<juce::Range<long long>> pageRanges; // merged, sorted page ranges to fill
        std::uint64_t rangeIndex = 0;
        juce::int64 nextPage = 0;
        bool layoutPublished = false;
        bool finished = false; // done, failed or invalidated
        bool allReadsSucceeded = true;
    };

    /** A reader's pin on one published snapshot. Acquire it with acquireReadScope and give
        it back with releaseReadScope before the end of the audio block that uses it: a
        writer waits for it before freeing anything. */
    struct ReadScope
    {
        const PlaybackSampleCache* cache = nullptr;
        const Snapshot* snapshot = nullptr;
        std::uint64_t publishCount = 0;
        std::uint32_t slot = 0;
        int fadeSamples = 0; // 3 ms at the snapshot's sample rate, within 16...4096

        bool isPinned() const noexcept { return snapshot != nullptr; }

        /** Copies numSamples samples from sourceStartSample of the pinned snapshot into
            dest[i] + destStartSample, reading source channel firstSourceChannel + i; null
            destination channels are skipped. Samples outside the source and channels
            beyond the snapshot's read as zeros without failing; a page missing from the
            table (or never read) reads as zeros and makes the result false. Page
            generations are not looked at. Never locks or allocates. */
        bool copy (float* const* dest,
                   int numDestChannels,
                   int destStartSample,
                   juce::int64 sourceStartSample,
                   int numSamples,
                   int firstSourceChannel) const noexcept;

        /** Whether every page covering [start, end) is in the table, read, and of the
            cache's current generation (true for an empty range). */
        bool hasCurrentPages (juce::int64 start, juce::int64 end) const noexcept;
    };

    /** Fills the first numSamples frames of every channel of the page buffer from the
        host, starting at the given sample of the source; false when the host failed. */
    using ReadFunction = std::function<bool (juce::AudioBuffer<float>&, juce::int64, int)>;

    /** Whether the request being prepared is still the current one. */
    using ContinueFunction = std::function<bool()>;

    PlaybackSampleCache();
    ~PlaybackSampleCache();

    /** The scope fade length for a sample rate: 3 ms rounded to the nearest sample (ties
        to even), within 16...4096 samples. */
    static int fadeLengthFor (double sampleRate) noexcept;

    /** Pins the current snapshot. Lock-free and allocation-free; any thread. When retries
        is given, it receives how often a publication made the pin start again. */
    ReadScope acquireReadScope (int* retries = nullptr) const noexcept;

    /** Unpins the scope and empties it; nothing for an empty scope. */
    void releaseReadScope (ReadScope& scope) const noexcept;

    /** Whether the current snapshot was laid out for exactly this rate, channel count and
        length and every page covering the range (clipped to the source) is present and
        current. An empty clipped range is ready. Lock-free; any thread. */
    bool isReady (double sampleRate, int numChannels, juce::int64 lengthInSamples, juce::Range<long long> range) const noexcept;

    /** Advances a fill request by at most maxPages host reads. The first call lays out the
        page table for the sample ranges (each widened by rangeMargin, the end margin
        limited by the source) and publishes it when it changed; later calls read the
        pages that are missing or not of the request's generation, in increasing order.
        Marks the preparation finished when it is done, when the request stopped being
        valid (shouldContinue false or the cache generation moved on) or when the source
        is unusable (length below 0, no channel, a rate not above 0).

        Returns false when the request failed or was invalidated, true otherwise; once
        finished, true means every read succeeded. Preparation workers only, with
        getPrepareMutex() held for the whole call. Allocation failures throw. */
    bool prepare (double sampleRate,
                  int numChannels,
                  juce::int64 lengthInSamples,
                  const std::vector<juce::Range<long long>>& sampleRanges,
                  std::uint64_t requestGeneration,
                  const ReadFunction& read,
                  const ContinueFunction& shouldContinue,
                  Preparation& preparation,
                  int maxPages);

    /** Drops every page: publishes an empty snapshot under a new generation, waits for the
        old slot's readers and frees everything. Message thread, after the loader stopped;
        takes prepareMutex, then stateMutex. */
    void empty();

    std::uint64_t getGeneration() const noexcept { return generation.load(); }

    /** Marks every page stale: adds 1 to the generation under stateMutex. */
    void bumpGeneration();

    std::uint64_t getPublishCount() const noexcept { return publishCount.load(); }

    /** Held by the one worker that fills the cache, for a whole prepare call. */
    std::mutex& getPrepareMutex() noexcept { return prepareMutex; }

    /** Guards generation changes, the loader's serial changes and every publication;
        taken after the preparation pool's mutex when both are needed. */
    std::mutex& getStateMutex() noexcept { return stateMutex; }

private:
    struct Slot
    {
        std::atomic<const Snapshot*> snapshot { nullptr };
        std::atomic<std::int32_t> readerCount { 0 };
    };

    using PageTable = std::vector<std::unique_ptr<OwnedPage>>;

    bool isValid (std::uint64_t requestGeneration, const ContinueFunction& shouldContinue) const;

    /** With stateMutex held: makes next current, stores it in the free slot and bumps
        publishCount. Returns the slot the old snapshot was published in. */
    std::uint32_t publishLocked (std::unique_ptr<Snapshot> next, std::unique_ptr<Snapshot>& previous) noexcept;

    /** Sleeps in 1 ms steps until nobody reads the slot any more. */
    void waitForReaders (std::uint32_t slot) const noexcept;

    bool layOut (double sampleRate,
                 int numChannels,
                 juce::int64 lengthInSamples,
                 const std::vector<juce::Range<long long>>& sampleRanges,
                 std::uint64_t requestGeneration,
                 const ContinueFunction& shouldContinue,
                 Preparation& preparation);

    mutable std::array<Slot, 2> slots;
    std::atomic<std::uint64_t> publishCount { 0 };
    std::atomic<std::uint64_t> generation { 1 };
    PageTable ownedPages;
    std::unique_ptr<Snapshot> currentSnapshot;
    std::mutex prepareMutex;
    std::mutex stateMutex;

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
    static_assert (std::atomic<std::int32_t>::is_always_lock_free);
    static_assert (std::atomic<const Snapshot*>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE (PlaybackSampleCache)
};
} // namespace lyrax::ara
