/*
 * Keeps a source's samples in fixed-size pages and lets readers copy them without taking a lock
 * while a preparing thread replaces pages. Readers see an immutable Snapshot, reached through one
 * of two slots that the low bit of publishCount selects. prepare lays out the page table once per
 * request, then fills pages one by one; each change is a new snapshot put in the idle slot, after
 * which the old slot's readers must leave before anything it refers to is freed. Raising the
 * generation makes cached pages outdated without removing them, so they can still be played until
 * refilled.
 */
#include "playback/PlaybackSampleCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace lyrax::ara
{
namespace
{
    constexpr int minimumFadeSamples = 16;
    constexpr int maximumFadeSamples = 4096;

    void writeZeros (float* const* dest, int numDestChannels, int destStart, int numSamples) noexcept
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (dest[channel] != nullptr)
                std::fill_n (dest[channel] + destStart, numSamples, 0.0f);
    }

    bool isSameEntry (const PlaybackSampleCache::Page& a, const PlaybackSampleCache::Page& b) noexcept
    {
        return a.data == b.data && a.generation == b.generation;
    }

    // The comparison is bitwise, so 0.0 and −0.0 count as different; the cost of such a difference
    // is only that the page gets replaced.
    bool haveIdenticalSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) noexcept
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        const auto bytes = static_cast<size_t> (a.getNumSamples()) * sizeof (float);

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), bytes) != 0)
                return false;

        return true;
    }

    /** The pages a sample range needs, widened by the margin on both sides; the end margin
    stops at the end of the source. The range is already clipped to [0, length). */
    juce::Range<long long> pagesForSamples (juce::int64 start, juce::int64 end, juce::int64 length) noexcept
    {
        constexpr auto margin = PlaybackSampleCache::rangeMargin;
        // Taking the maximum first keeps the start from going below sample 0.
        const auto firstPage = (std::max (start, margin) - margin) >> PlaybackSampleCache::pageShift;
        // The −1 finds the page of the last sample and the +1 makes the end exclusive. With length
        // and end both 1000, the margin shrinks to 0 and the last page is the one that holds
        // sample 999.
        const auto endPage = ((end + std::min (length - end, margin) - 1) >> PlaybackSampleCache::pageShift) + 1;
        return { firstPage, std::max (endPage, firstPage) };
    }

    // Sorting by start means each range need only be compared with the last merged one. [7, 8),
    // [0, 3) and [3, 5) become [0, 5) and [7, 8); for [0, 9) followed by [2, 4) the maximum keeps
    // the end at 9.
    std::vector<juce::Range<long long>> mergePageRanges (std::vector<juce::Range<long long>> ranges)
    {
        std::sort (ranges.begin(), ranges.end(), [] (const auto& a, const auto& b) { return a.getStart() < b.getStart(); });

        std::vector<juce::Range<long long>> merged;

        for (const auto& range : ranges)
        {
            // Ranges that overlap or touch become one, so each page is filled once.
            if (merged.empty() || range.getStart() > merged.back().getEnd())
                merged.push_back (range);
            else
                merged.back().setEnd (std::max (merged.back().getEnd(), range.getEnd()));
        }

        return merged;
    }
} // namespace

//==============================================================================
const PlaybackSampleCache::Page* PlaybackSampleCache::Snapshot::findPage (juce::int64 page) const noexcept
{
    if (page < firstPage)
        return nullptr;

    const auto index = static_cast<juce::uint64> (page - firstPage);
    return index < pages.size() ? &pages[static_cast<size_t> (index)] : nullptr;
}

//==============================================================================
bool PlaybackSampleCache::ReadScope::copy (float* const* dest,
                                           int numDestChannels,
                                           int destStartSample,
                                           juce::int64 sourceStartSample,
                                           int numSamples,
                                           int firstSourceChannel) const noexcept
{
    if (numSamples < 1)
        return true;

    if (snapshot == nullptr)
    {
        writeZeros (dest, numDestChannels, destStartSample, numSamples);
        return false;
    }

    // Each pass handles one stretch: before the source, after it, or inside a single page. Ten
    // samples from −3 of a 5-sample source held in one page give 3 zeros, 5 samples and 2 zeros,
    // and the result is true if that page is cached.
    const auto length = snapshot->lengthInSamples;
    auto source = sourceStartSample;
    auto destination = destStartSample;
    auto remaining = numSamples;
    bool complete = true;

    while (remaining > 0)
    {
        // Silence outside the source is the right output there, so it doesn't make the copy
        // incomplete.
        if (source < 0)
        {
            // Written so that -source cannot overflow for the lowest position.
            const auto count = source <= -static_cast<juce::int64> (remaining) ? remaining : static_cast<int> (-source);
            writeZeros (dest, numDestChannels, destination, count);
            source += count;
            destination += count;
            remaining -= count;
            continue;
        }

        if (source >= length)
        {
            writeZeros (dest, numDestChannels, destination, remaining);
            return complete;
        }

        const auto offset = static_cast<int> (source & pageMask);
        // The smallest of the three limits keeps the copy inside this page, the caller's buffer
        // and the source.
        const auto count = static_cast<int> (std::min ({ static_cast<juce::int64> (pageSize - offset),
                                                         static_cast<juce::int64> (remaining),
                                                         length - source }));
        const auto* entry = snapshot->findPage (source >> pageShift);

        // The entry's generation isn't tested, so an outdated page still plays while its
        // replacement is being read; hasCurrentPages is the strict test.
        if (entry != nullptr && entry->data != nullptr)
        {
            const auto& buffer = entry->data->buffer;
            const auto sourceChannels = std::min (snapshot->numChannels, buffer.getNumChannels());

            for (int channel = 0; channel < numDestChannels; ++channel)
            {
                if (dest[channel] == nullptr)
                    continue;

                // With firstSourceChannel 1 and a stereo source, destination 0 gets source channel
                // 1, and destination 1 gets silence because there is no channel 2.
                const auto sourceChannel = firstSourceChannel + channel;

                if (sourceChannel >= 0 && sourceChannel < sourceChannels)
                    std::memcpy (dest[channel] + destination,
                                 buffer.getReadPointer (sourceChannel, offset),
                                 static_cast<size_t> (count) * sizeof (float));
                else
                    std::fill_n (dest[channel] + destination, count, 0.0f);
            }
        }
        else
        {
            writeZeros (dest, numDestChannels, destination, count);
            complete = false;
        }

        source += count;
        destination += count;
        remaining -= count;
    }

    return complete;
}

// Tells whether each page of [start, end) is filled for the cache's present generation; an empty
// range needs none. A negative start fails, since no page lies there, so isReady clips its range
// first.
bool PlaybackSampleCache::ReadScope::hasCurrentPages (juce::int64 start, juce::int64 end) const noexcept
{
    if (end <= start)
        return true;

    if (snapshot == nullptr || cache == nullptr)
        return false;

    const auto currentGeneration = cache->getGeneration();

    for (auto page = start >> pageShift; page <= (end - 1) >> pageShift; ++page)
    {
        const auto* entry = snapshot->findPage (page);

        if (entry == nullptr || entry->data == nullptr || entry->generation != currentGeneration)
            return false;
    }

    return true;
}

//==============================================================================
PlaybackSampleCache::PlaybackSampleCache()
    : currentSnapshot (std::make_unique<Snapshot>())
{
    // Slot 0 is the one an even publishCount selects; it gets an empty snapshot at once because
    // acquireReadScope dereferences what it finds.
    slots[0].snapshot.store (currentSnapshot.get());
}

PlaybackSampleCache::~PlaybackSampleCache() = default;

// Three milliseconds in samples, kept within 16 to 4096: 44100 Hz gives 132.3, so 132, while 1000
// Hz gives 3 and is raised to 16.
int PlaybackSampleCache::fadeLengthFor (double sampleRate) noexcept
{
    const auto samples = sampleRate * 0.003;

    // Also catches a rate that is not a number.
    if (! (samples >= minimumFadeSamples))
        return minimumFadeSamples;

    if (samples >= maximumFadeSamples)
        return maximumFadeSamples;

    // Nearest, ties to even, independent of the floating-point rounding mode.
    const auto floor = std::floor (samples);
    const auto fraction = samples - floor;
    auto rounded = static_cast<int> (floor);

    // On a tie only an odd value goes up: 24.5 stays 24 and 25.5 becomes 26.
    if (fraction > 0.5 || (fraction == 0.5 && (rounded % 2) != 0))
        ++rounded;

    return rounded;
}

// Enters the current slot as a reader, which holds up the freeing of its snapshot until
// releaseReadScope; every scope taken must therefore be released. It takes no lock and tries again
// only when a publish falls between the two reads of the count.
PlaybackSampleCache::ReadScope PlaybackSampleCache::acquireReadScope (int* retries) const noexcept
{
    for (int attempt = 0;; ++attempt)
    {
        const auto count = publishCount.load();
        const auto slot = static_cast<std::uint32_t> (count & 1);
        auto& readers = slots[slot].readerCount;

        // This increment and the writer's store to publishCount are sequentially consistent:
        // either the writer sees the reader here, or the reader sees the new count below and backs
        // out. Weaker ordering could let both miss each other.
        readers.fetch_add (1);

        // Counted in first, then checked: a writer that flipped meanwhile may already
        // have found the slot empty and be freeing its snapshot.
        if (publishCount.load() == count)
        {
            if (retries != nullptr)
                *retries = attempt;

            // A publish from now on writes the other slot first and then waits for this one to
            // empty, so this pointer stays put while the reader is counted.
            const auto* snapshot = slots[slot].snapshot.load();
            return { this, snapshot, count, slot, fadeLengthFor (snapshot->sampleRate) };
        }

        // Backing out keeps this failed attempt from holding up the writer that waits for the
        // slot.
        readers.fetch_sub (1);
    }
}

void PlaybackSampleCache::releaseReadScope (ReadScope& scope) const noexcept
{
    // The count drops only for a scope this cache handed out. Resetting the scope afterwards makes
    // a second release do nothing.
    if (scope.snapshot != nullptr && scope.cache == this)
        slots[scope.slot].readerCount.fetch_sub (1);

    scope = {};
}

// Ready means that the snapshot has exactly this format and that the pages of the clipped range
// are current.
bool PlaybackSampleCache::isReady (double sampleRate,
                                   int numChannels,
                                   juce::int64 lengthInSamples,
                                   juce::Range<long long> range) const noexcept
{
    auto scope = acquireReadScope();
    const auto& snapshot = *scope.snapshot;

    bool ready = false;

    if (snapshot.sampleRate == sampleRate && snapshot.numChannels == numChannels && snapshot.lengthInSamples == lengthInSamples)
    {
        // Parts outside the source need no pages, so a range wholly outside it becomes empty and
        // counts as ready.
        const auto start = std::max (range.getStart(), 0LL);
        const auto end = std::min (std::max (lengthInSamples, juce::int64 { 0 }), range.getEnd());
        ready = scope.hasCurrentPages (start, end);
    }

    releaseReadScope (scope);
    return ready;
}

// Turns the cached pages outdated without dropping them. The state mutex keeps the change from
// falling between a preparing thread's last validity check and its publish.
void PlaybackSampleCache::bumpGeneration()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    generation.fetch_add (1);
}

// The answer can be out of date at once unless stateMutex is held; prepare therefore checks early
// to save work and again under the mutex before it publishes.
bool PlaybackSampleCache::isValid (std::uint64_t requestGeneration, const ContinueFunction& shouldContinue) const
{
    return shouldContinue() && generation.load() == requestGeneration;
}

// Needs stateMutex held and the idle slot free of readers. With count 6, slot 0 is current: slot 1
// gets the new pointer first, then the count becomes 7, so a reader never follows the new count to
// an old pointer. The caller gets the old snapshot and its slot, and must keep the snapshot alive
// until waitForReaders returns.
std::uint32_t PlaybackSampleCache::publishLocked (std::unique_ptr<Snapshot> next, std::unique_ptr<Snapshot>& previous) noexcept
{
    const auto count = publishCount.load();
    const auto oldSlot = static_cast<std::uint32_t> (count & 1);

    slots[oldSlot ^ 1].snapshot.store (next.get());
    previous = std::move (currentSnapshot);
    currentSnapshot = std::move (next);
    publishCount.store (count + 1);

    return oldSlot;
}

// Runs after stateMutex is released, so a slow reader delays the preparing thread but not
// bumpGeneration or a loader's install. New readers enter the other slot, so this count runs down.
void PlaybackSampleCache::waitForReaders (std::uint32_t slot) const noexcept
{
    while (slots[slot].readerCount.load() != 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

//==============================================================================
bool PlaybackSampleCache::layOut (double sampleRate,
                                  int numChannels,
                                  juce::int64 lengthInSamples,
                                  const std::vector<juce::Range<long long>>& sampleRanges,
                                  std::uint64_t requestGeneration,
                                  const ContinueFunction& shouldContinue,
                                  Preparation& preparation)
{
    const auto& current = *currentSnapshot;
    // Pages can be carried over only at the same rate and channel count; a change of length alone
    // doesn't rule it out.
    const bool compatible = current.sampleRate == sampleRate && current.numChannels == numChannels;

    std::vector<juce::Range<long long>> pageRanges;
    pageRanges.reserve (sampleRanges.size());

    for (const auto& range : sampleRanges)
    {
        const auto start = std::max (range.getStart(), 0LL);
        const auto end = std::min (range.getEnd(), static_cast<long long> (lengthInSamples));

        if (end > start)
            pageRanges.push_back (pagesForSamples (start, end, lengthInSamples));
    }

    auto merged = mergePageRanges (std::move (pageRanges));

    auto next = std::make_unique<Snapshot>();
    next->firstPage = merged.empty() ? 0 : merged.front().getStart();
    // The table runs from the first needed page to the last, gaps included. Ranges [2, 4) and [9,
    // 10) give firstPage 2 and 8 entries, of which those for pages 4 to 8 stay empty.
    next->pages.resize (merged.empty() ? 0 : static_cast<size_t> (merged.back().getEnd() - next->firstPage));
    next->sampleRate = sampleRate;
    next->numChannels = numChannels;
    next->lengthInSamples = lengthInSamples;
    // Carried-over pages haven't been read again, so the snapshot keeps its old generation until
    // prepare fills a page.
    next->generation = compatible ? current.generation : requestGeneration;

    PageTable nextOwnedPages (next->pages.size());

    if (compatible)
    {
        for (const auto& range : merged)
            for (auto page = range.getStart(); page < range.getEnd(); ++page)
                if (const auto* entry = current.findPage (page))
                    next->pages[static_cast<size_t> (page - next->firstPage)] = *entry;
    }

    // An identical layout is not published, which spares the wait for readers.
    const bool unchanged = compatible
                           && current.lengthInSamples == lengthInSamples
                           && current.firstPage == next->firstPage
                           && current.pages.size() == next->pages.size()
                           && std::equal (current.pages.begin(), current.pages.end(), next->pages.begin(), isSameEntry);

    if (! unchanged)
    {
        std::unique_ptr<Snapshot> previous;
        PageTable previousOwnedPages;
        std::uint32_t previousSlot = 0;

        {
            const std::lock_guard<std::mutex> lock (stateMutex);

            // Tested under the mutex, so neither a new generation nor a newer serial can slip in
            // before the publish.
            if (! isValid (requestGeneration, shouldContinue))
            {
                preparation.finished = true;
                return false;
            }

            previousOwnedPages = std::exchange (ownedPages, std::move (nextOwnedPages));
            previousSlot = publishLocked (std::move (next), previous);
        }

        // The new table refers to the kept pages already; they change owner here, while
        // the old table still keeps them alive for readers of either snapshot.
        if (compatible)
        {
            for (const auto& range : merged)
            {
                for (auto page = range.getStart(); page < range.getEnd(); ++page)
                {
                    if (page < previous->firstPage || page - previous->firstPage >= static_cast<juce::int64> (previousOwnedPages.size()))
                        continue;

                    // The index shifts with the table's start: page 5 moves from index 2 of a
                    // table starting at page 3 to index 1 of one starting at page 4.
                    ownedPages[static_cast<size_t> (page - currentSnapshot->firstPage)] =
                        std::move (previousOwnedPages[static_cast<size_t> (page - previous->firstPage)]);
                }
            }
        }

        // Pages outside the new layout are still owned by the old table, and a reader may be
        // copying from them; they are freed only once the old slot is empty.
        waitForReaders (previousSlot);
        previous.reset();
        previousOwnedPages.clear();
    }

    preparation.pageRanges = std::move (merged);
    preparation.layoutPublished = true;
    preparation.rangeIndex = 0;
    preparation.nextPage = preparation.pageRanges.empty() ? 0 : preparation.pageRanges.front().getStart();
    return true;
}

// Fills at most maxPages pages and returns; the Preparation remembers where to go on, so the next
// call resumes there. True with finished unset means that work remains, and false means failure.
// The caller holds the prepare mutex, as processTurn does, because the current snapshot and the
// owned pages are read here without stateMutex.
bool PlaybackSampleCache::prepare (double sampleRate,
                                   int numChannels,
                                   juce::int64 lengthInSamples,
                                   const std::vector<juce::Range<long long>>& sampleRanges,
                                   std::uint64_t requestGeneration,
                                   const ReadFunction& read,
                                   const ContinueFunction& shouldContinue,
                                   Preparation& preparation,
                                   int maxPages)
{
    const auto fail = [&preparation] {
        // Marking the request finished keeps the pool from queuing it again.
        preparation.finished = true;
        return false;
    };

    // Written as a negated comparison so that a rate that is not a number is refused too.
    if (! isValid (requestGeneration, shouldContinue) || lengthInSamples < 0 || numChannels < 1 || ! (sampleRate > 0.0))
        return fail();

    if (! preparation.layoutPublished
        && ! layOut (sampleRate, numChannels, lengthInSamples, sampleRanges, requestGeneration, shouldContinue, preparation))
        return false;

    auto& ranges = preparation.pageRanges;
    int pagesHandled = 0;

    while (preparation.rangeIndex < ranges.size())
    {
        if (preparation.nextPage >= ranges[static_cast<size_t> (preparation.rangeIndex)].getEnd())
        {
            if (++preparation.rangeIndex < ranges.size())
                preparation.nextPage = ranges[static_cast<size_t> (preparation.rangeIndex)].getStart();

            continue;
        }

        if (! isValid (requestGeneration, shouldContinue))
            return fail();

        const auto page = preparation.nextPage;
        const auto* entry = currentSnapshot->findPage (page);

        // Only a request that lost its validity sees a table laid out for another one;
        // the check above has ruled that out.
        if (entry == nullptr)
            return fail();

        // Current pages are passed over without counting towards maxPages, so a turn isn't spent
        // on work already done.
        if (entry->data != nullptr && entry->generation == requestGeneration)
        {
            ++preparation.nextPage;
            continue;
        }

        // The limit is tested only when another page needs filling. With maxPages 1, page 0
        // missing and page 1 current, one call fills 0, skips 1 and finishes.
        if (pagesHandled >= maxPages)
            return true;

        // Moving on before the read means that a page whose read fails is not tried again within
        // this request.
        preparation.nextPage = page + 1;
        ++pagesHandled;

        auto fresh = std::make_unique<OwnedPage> (numChannels);
        const auto firstSample = page << pageShift;
        const auto count = static_cast<int> (std::min (lengthInSamples - firstSample, static_cast<juce::int64> (pageSize)));

        // The last page is usually partly filled. Its tail is zeroed because haveIdenticalSamples
        // compares whole buffers, so leftover values there would make equal pages look different.
        if (count < pageSize)
        {
            const auto from = std::max (count, 0);
            fresh->buffer.clear (from, pageSize - from);
        }

        const bool readSucceeded = count > 0 && read (fresh->buffer, firstSample, count);

        // The read may take long and runs without stateMutex, so the request can have been
        // superseded meanwhile; its samples are then dropped.
        if (! isValid (requestGeneration, shouldContinue))
            return fail();

        if (! readSucceeded)
        {
            // One failed read doesn't stop the others: the remaining pages are still filled, and
            // the final result is false.
            preparation.allReadsSucceeded = false;
            continue;
        }

        // Readers may be using the current snapshot, so it is never edited; a copy of its table
        // gets the one changed entry.
        auto next = std::make_unique<Snapshot> (*currentSnapshot);
        next->generation = requestGeneration;
        auto& nextEntry = next->pages[static_cast<size_t> (page - next->firstPage)];
        const auto oldEntry = *entry;
        const bool identical = oldEntry.data != nullptr && haveIdenticalSamples (oldEntry.data->buffer, fresh->buffer);

        // Samples that came back the same keep their old buffer, content generation and version,
        // and only the page's generation moves on. Changed samples get as version the count this
        // publish is about to set, and a page filled for the first time gets 0.
        if (identical)
            nextEntry = { oldEntry.data, requestGeneration, oldEntry.contentGeneration, oldEntry.contentVersion };
        else if (oldEntry.data != nullptr)
            nextEntry = { fresh.get(), requestGeneration, requestGeneration, publishCount.load() + 1 };
        else
            nextEntry = { fresh.get(), requestGeneration, requestGeneration, 0 };

        std::unique_ptr<Snapshot> previous;
        std::unique_ptr<OwnedPage> replaced;
        std::uint32_t previousSlot = 0;

        {
            const std::lock_guard<std::mutex> lock (stateMutex);

            if (! isValid (requestGeneration, shouldContinue))
                return fail();

            // Identical samples leave the owner table alone, and the fresh buffer is freed at the
            // end of this pass.
            if (! identical)
                replaced = std::exchange (ownedPages[static_cast<size_t> (page - next->firstPage)], std::move (fresh));

            previousSlot = publishLocked (std::move (next), previous);
        }

        // A reader of the old slot may still be copying from the replaced buffer, so the wait must
        // come before both resets.
        waitForReaders (previousSlot);
        previous.reset();
        replaced.reset();
    }

    preparation.finished = true;
    // Reaching the end isn't success by itself: one failed read during any of the request's calls
    // makes this false.
    return preparation.allReadsSucceeded;
}

// Drops all pages and publishes an empty snapshot. Taking the prepare mutex first waits for a
// running prepare call to return, and keeps the same order, prepare before state, that prepare's
// callers follow.
void PlaybackSampleCache::empty()
{
    const std::lock_guard<std::mutex> prepareLock (prepareMutex);

    auto next = std::make_unique<Snapshot>();
    std::unique_ptr<Snapshot> previous;
    std::uint32_t previousSlot = 0;

    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // fetch_add returns the old value, so 4 becomes 5 and the snapshot gets 5; requests made
        // for generation 4 fail their next validity check.
        next->generation = generation.fetch_add (1) + 1;
        previousSlot = publishLocked (std::move (next), previous);
    }

    waitForReaders (previousSlot);
    previous.reset();
    // The pages go last, after the old snapshot's readers have left, since that snapshot pointed
    // into them.
    ownedPages.clear();
}
} // namespace lyrax::ara
