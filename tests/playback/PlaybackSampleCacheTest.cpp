/*
 * Drives a page cache of audio samples, and the reader built on top of it, with a fake source
 * whose sample values can be computed again for comparison. A fill lays out the pages its ranges
 * need, reads those that are absent or stale and publishes them; a copy then runs inside a read
 * scope that pins one snapshot. Copies take whatever is resident, while isReady also demands the
 * current generation. A call that replaces the table waits for scopes on the old one, so a test
 * must give its scope back before it joins such a thread.
 */
#include "playback/PlaybackSampleCache.h"
#include "playback/CachedPlaybackReader.h"
#include "tests/playback/PlaybackCacheTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using lyrax::ara::CachedPlaybackReader;
using lyrax::ara::PlaybackSampleCache;
using namespace lyrax::test;

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 page = PlaybackSampleCache::pageSize;

using Ranges = std::vector<juce::Range<long long>>;

/** One cache with the fake host behind it, and the request helpers a worker would run. */
class PlaybackSampleCacheTest : public ::testing::Test
{
protected:
    /** Runs a whole fill request, one page per call, as the pool does. */
    bool fill (TestSampleSource& source, const Ranges& ranges, PlaybackSampleCache::Preparation* out = nullptr)
    {
        // Carries the progress of the request from call to call, so the same object has to go into
        // every round of the loop.
        PlaybackSampleCache::Preparation preparation;
        // Taken once, before the first call. A bump in the middle of the request therefore makes
        // the rest of it fail instead of letting it carry on under the new number.
        const auto generation = cache.getGeneration();
        bool result = true;

        // The bound turns a request that never finishes into a failed expectation below rather
        // than a test that hangs.
        for (int calls = 0; ! preparation.finished && calls < 10000; ++calls)
        {
            // prepare is called with this mutex held. The lock lives for one round only, so it is
            // given up between pages and another request could get in.
            const std::lock_guard<std::mutex> lock (cache.getPrepareMutex());
            result = cache.prepare (
                rate, source.numChannels, source.lengthInSamples, ranges, generation,
                source.readFunction(), [] { return true; }, preparation, 1);
        }

        EXPECT_TRUE (preparation.finished);
        if (out != nullptr)
            *out = preparation;
        // The last call speaks for the whole request: when page 1 of three fails, page 2 is still
        // read and the final result is false all the same.
        return result;
    }

    /** Copies n samples of both channels from the start through a fresh scope. */
    std::pair<bool, juce::AudioBuffer<float>> copy (juce::int64 start, int n, int channels = 2, int firstChannel = 0)
    {
        juce::AudioBuffer<float> out (channels, n);
        // No expected value is 99, so a sample the copy forgot to write shows up, both where
        // source data and where zeros are due.
        for (int channel = 0; channel < channels; ++channel)
            std::fill_n (out.getWritePointer (channel), n, 99.0f);
        auto scope = cache.acquireReadScope();
        const bool complete = scope.copy (out.getArrayOfWritePointers(), channels, 0, start, n, firstChannel);
        // The samples are in out by now, so the scope can go before the caller checks them.
        // Keeping it would block a later fill that changes the layout.
        cache.releaseReadScope (scope);
        return { complete, out };
    }

    // Returns the table entry by value, or a default Page when the number is outside the table.
    // The scope is gone on return, so callers compare the counters and the data pointer but do not
    // follow the pointer to samples.
    PlaybackSampleCache::Page entryOf (juce::int64 pageNumber)
    {
        auto scope = cache.acquireReadScope();
        const auto* entry = scope.snapshot->findPage (pageNumber);
        const auto result = entry != nullptr ? *entry : PlaybackSampleCache::Page {};
        cache.releaseReadScope (scope);
        return result;
    }

    PlaybackSampleCache cache;
};

// Turns the start of each read into a page number. A set hides a page that was read twice, which
// is why tests that care also check the size of reads().
std::set<juce::int64> pagesRead (const TestSampleSource& source)
{
    std::set<juce::int64> pages;
    for (auto start : source.reads())
        pages.insert (start / page);
    return pages;
}
} // namespace

TEST (PlaybackSampleCacheFade, IsThreeMillisecondsRoundedHalfToEvenWithinLimits)
{
    // The length is rate times 0.003, rounded and then held within 16 and 4096: 48000 gives 144,
    // while 1000 gives 3 and is raised to 16. Not-a-number ends at the lower limit and infinity at
    // the upper one.
    const struct
    {
        double sampleRate;
        int expected;
    } cases[] = {
        { 48000.0, 144 },
        { 44100.0, 132 },           // 132.3
        { 6500.0, 20 },             // 19.5: ties go to the even neighbour
        { 7166.6666666666667, 22 }, // 21.5
        { 8000.0, 24 },
        { 1000.0, 16 }, // 3 samples: at least 16
        { 0.0, 16 },
        { -48000.0, 16 },
        { std::numeric_limits<double>::quiet_NaN(), 16 },
        { 2000000.0, 4096 }, // 6000 samples: at most 4096
        { std::numeric_limits<double>::infinity(), 4096 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PlaybackSampleCache::fadeLengthFor (c.sampleRate), c.expected) << c.sampleRate;
}

TEST_F (PlaybackSampleCacheTest, LaysOutPagesWithMarginsAndMergesTouchingRanges)
{
    // Page ranges are half open, so { 0, 2 } means pages 0 and 1. A range is widened by 4096
    // samples at its start: page + 4095 reaches back to sample -1 of page 1 and needs page 0, page
    // + 4096 lands exactly on the boundary and does not. Margins are cut at the source's ends, and
    // the result comes out sorted whatever the order of the input.
    const struct
    {
        const char* what;
        juce::int64 length;
        Ranges ranges;
        Ranges expectedPages;
    } cases[] = {
        { "a range starting at 4097 still needs page 0", 10 * page, { { 4097, 5000 } }, { { 0, 1 } } },
        { "the start margin reaches back one page", 10 * page, { { page + 4095, page + 5000 } }, { { 0, 2 } } },
        { "no start margin is needed from 4096 into a page", 10 * page, { { page + 4096, page + 5000 } }, { { 1, 2 } } },
        { "the end margin reaches the next page", 10 * page, { { 0, page - 100 } }, { { 0, 2 } } },
        { "the end margin stops at the source's end", page - 50, { { 0, page - 100 } }, { { 0, 1 } } },
        { "separate page ranges stay apart", 10 * page, { { 3 * page + 4096, 3 * page + 5000 }, { 10, 20 } }, { { 0, 1 }, { 3, 4 } } },
        { "touching page ranges merge", 10 * page, { { page + 4096, page + 5000 }, { 10, 20 } }, { { 0, 2 } } },
        { "overlapping ranges merge", 10 * page, { { 0, 3 * page }, { page, 2 * page } }, { { 0, 4 } } },
        { "ranges are clipped to the source", 2 * page, { { -5000, 100 }, { 2 * page - 10, 5 * page } }, { { 0, 2 } } },
        { "empty, reversed and outside ranges need nothing", 2 * page, { { 500, 500 }, { 3 * page, 4 * page }, { -10, -1 } }, {} },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own cache, since pages left by an earlier case would not be read
        // again and the read count would come out too low. A new cache starts at generation 1, the
        // number passed to prepare below.
        PlaybackSampleCache fresh;
        TestSampleSource source (1, 2, c.length);
        PlaybackSampleCache::Preparation preparation;

        while (! preparation.finished)
        {
            const std::lock_guard<std::mutex> lock (fresh.getPrepareMutex());
            ASSERT_TRUE (fresh.prepare (
                rate, 2, c.length, c.ranges, 1, source.readFunction(), [] { return true; }, preparation, 1));
        }

        EXPECT_EQ (preparation.pageRanges, c.expectedPages) << c.what;

        std::set<juce::int64> expectedReads;
        for (const auto& r : c.expectedPages)
            for (auto p = r.getStart(); p < r.getEnd(); ++p)
                expectedReads.insert (p);
        EXPECT_EQ (pagesRead (source), expectedReads) << c.what;
        EXPECT_EQ (source.reads().size(), expectedReads.size()) << c.what << ": one read per page";
    }
}

TEST_F (PlaybackSampleCacheTest, CopiesResidentSamplesAcrossPagesAndZerosOutsideTheSource)
{
    TestSampleSource source (1, 2, 3 * page);
    ASSERT_TRUE (fill (source, { { 0, 3 * page } }));

    // The first 10 samples come from the end of page 0 and the other 20 from page 1, so one copy
    // has to be split at the boundary.
    const auto [complete, out] = copy (page - 10, 30);
    EXPECT_TRUE (complete);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ (out.getSample (0, i), source.sampleAt (0, page - 10 + i));
        EXPECT_EQ (out.getSample (1, i), source.sampleAt (1, page - 10 + i));
    }

    // Before the start and after the end: zeros, without failing.
    const auto [edgesComplete, edges] = copy (-5, 10);
    EXPECT_TRUE (edgesComplete);
    // Source positions -5 to -1 fill indices 0 to 4, so index 4 is the last zero and index 5 is
    // the source's sample 0.
    EXPECT_EQ (edges.getSample (0, 4), 0.0f);
    EXPECT_EQ (edges.getSample (0, 5), source.sampleAt (0, 0));

    const auto [endComplete, end] = copy (3 * page - 2, 4);
    EXPECT_TRUE (endComplete);
    // Only indices 0 and 1 lie inside the source here; index 2 is position 3 * page, the first one
    // past the end.
    EXPECT_EQ (end.getSample (1, 1), source.sampleAt (1, 3 * page - 1));
    EXPECT_EQ (end.getSample (1, 2), 0.0f);

    // The lowest possible start checks the position arithmetic: subtracting anything from it, even
    // a small margin, would overflow.
    const auto [farComplete, far] = copy (std::numeric_limits<juce::int64>::min(), 8);
    EXPECT_TRUE (farComplete);
    EXPECT_EQ (far.getMagnitude (0, 8), 0.0f);

    // A channel beyond the source's reads as zeros without failing; an offset channel.
    const auto [extraComplete, extra] = copy (100, 4, 3);
    EXPECT_TRUE (extraComplete);
    EXPECT_EQ (extra.getMagnitude (2, 0, 4), 0.0f);
    // With firstChannel 1 the single destination channel 0 receives the source's channel 1.
    const auto [shiftedComplete, shifted] = copy (100, 4, 1, 1);
    EXPECT_TRUE (shiftedComplete);
    EXPECT_EQ (shifted.getSample (0, 0), source.sampleAt (1, 100));
}

TEST_F (PlaybackSampleCacheTest, PagesNoRegionNeedsReadAsZerosAndFailTheCopy)
{
    TestSampleSource source (1, 2, 10 * page);
    // The start margin of 4096 reaches exactly to the first sample of page 5, so page 4 stays out
    // of the table.
    ASSERT_TRUE (fill (source, { { 5 * page + 4096, 5 * page + 4106 } }));

    // Indices 0 to 3 fall in page 4 and 4 to 7 in page 5. The missing part makes the copy return
    // false, but the resident part is still delivered.
    const auto [complete, out] = copy (5 * page - 4, 8);
    EXPECT_FALSE (complete);
    EXPECT_EQ (out.getSample (0, 3), 0.0f); // page 4: outside the table
    EXPECT_EQ (out.getSample (0, 4), source.sampleAt (0, 5 * page));
    EXPECT_FALSE (copy (8 * page, 4).first);
}

TEST_F (PlaybackSampleCacheTest, TheLastPageHoldsZerosAfterTheLastSample)
{
    const auto length = page + 1000;
    TestSampleSource source (1, 2, length);
    ASSERT_TRUE (fill (source, { { page, length } }));

    auto scope = cache.acquireReadScope();
    // The reference points into the pinned snapshot, so the scope is given back only after the
    // last check on it.
    const auto& buffer = scope.snapshot->findPage (1)->data->buffer;
    EXPECT_EQ (buffer.getSample (0, 999), source.sampleAt (0, length - 1));
    // The buffer is a full page long although the source fills just 1000 samples of page 1. The
    // remainder must be zeros, or a reader of the page would meet leftover values.
    EXPECT_EQ (buffer.getMagnitude (0, 1000, static_cast<int> (page) - 1000), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 1000, static_cast<int> (page) - 1000), 0.0f);
    cache.releaseReadScope (scope);
}

TEST_F (PlaybackSampleCacheTest, IsReadyOnlyForTheLaidOutFormatAndResidentCurrentPages)
{
    const auto length = 4 * page;
    TestSampleSource source (1, 2, length);
    EXPECT_FALSE (cache.isReady (rate, 2, length, { 0, 10 })) << "nothing laid out yet";
    EXPECT_FALSE (cache.isReady (rate, 2, length, { 10, 10 })) << "not even an empty range";

    ASSERT_TRUE (fill (source, { { 0, 100 } }));

    EXPECT_TRUE (cache.isReady (rate, 2, length, { 10, 10 }));
    EXPECT_TRUE (cache.isReady (rate, 2, length, { -10, -5 })) << "a range before the source is empty";

    EXPECT_TRUE (cache.isReady (rate, 2, length, { 0, 100 }));
    // Clipping to the source turns this into 0 to page, which page 0 alone covers. One more sample
    // at the end, as in the next check, needs page 1.
    EXPECT_TRUE (cache.isReady (rate, 2, length, { -100, page }));
    EXPECT_FALSE (cache.isReady (rate, 2, length, { 0, page + 1 }));
    EXPECT_TRUE (cache.isReady (rate, 2, length, { length, length + 100 })) << "outside the source";
    // Rate, channel count and length must each match the layout, even when the samples asked for
    // are resident.
    EXPECT_FALSE (cache.isReady (44100.0, 2, length, { 0, 100 }));
    EXPECT_FALSE (cache.isReady (rate, 1, length, { 0, 100 }));
    EXPECT_FALSE (cache.isReady (rate, 2, length + 1, { 0, 100 }));
}

TEST_F (PlaybackSampleCacheTest, AGenerationBumpMakesPagesStaleWithoutFreeingThem)
{
    const auto length = 2 * page;
    TestSampleSource source (1, 2, length);
    ASSERT_TRUE (fill (source, { { 0, length } }));
    const auto before = entryOf (0);
    const auto publications = cache.getPublishCount();

    cache.bumpGeneration();

    EXPECT_EQ (cache.getGeneration(), 2u);
    EXPECT_EQ (cache.getPublishCount(), publications) << "nothing published";
    // A stale page anywhere in the range is enough to refuse it, so each page is tried alone and
    // then both together.
    for (const auto& range : { juce::Range<long long> { 0, 1 }, { page, page + 1 }, { 0, length } })
        EXPECT_FALSE (cache.isReady (rate, 2, length, range));

    const auto [complete, out] = copy (10, 4);
    EXPECT_TRUE (complete) << "copies ignore generations";
    EXPECT_EQ (out.getSample (0, 0), source.sampleAt (0, 10));
    // The same pointer as before the bump: playback can go on with the old samples until a fill
    // has confirmed or replaced them.
    EXPECT_EQ (entryOf (0).data, before.data);
}

TEST_F (PlaybackSampleCacheTest, AnIdenticalReReadKeepsTheBufferAndAChangedOneGetsANewVersion)
{
    const auto length = 2 * page;
    TestSampleSource source (1, 2, length);
    ASSERT_TRUE (fill (source, { { 0, length } }));
    const auto first = entryOf (0);
    // Filling an empty page leaves the content version at 0. It moves only when samples that were
    // already there are replaced by different ones.
    EXPECT_EQ (first.contentVersion, 0u);
    EXPECT_EQ (first.contentGeneration, 1u);

    cache.bumpGeneration();
    ASSERT_TRUE (fill (source, { { 0, length } }));
    const auto confirmed = entryOf (0);
    // The source was read again but gave equal samples, so generation advances to 2 while the
    // buffer, its contentGeneration and its contentVersion stay. Anything derived from the old
    // buffer remains valid.
    EXPECT_EQ (confirmed.data, first.data);
    EXPECT_EQ (confirmed.generation, 2u);
    EXPECT_EQ (confirmed.contentGeneration, 1u);
    EXPECT_EQ (confirmed.contentVersion, 0u);
    EXPECT_TRUE (cache.isReady (rate, 2, length, { 0, length }));

    cache.bumpGeneration();
    source.version = 1;
    // The layout does not change in the next fill, so it adds no publication of its own. With one
    // page per call, page 0 goes out in the first publication and page 1 in the second, hence the
    // + 1 and + 2 below.
    const auto publicationsBefore = cache.getPublishCount();
    ASSERT_TRUE (fill (source, { { 0, length } }));
    const auto changed = entryOf (0);
    EXPECT_NE (changed.data, first.data);
    EXPECT_EQ (changed.generation, 3u);
    EXPECT_EQ (changed.contentGeneration, 3u);
    EXPECT_EQ (changed.contentVersion, publicationsBefore + 1) << "the publication that carried page 0";
    EXPECT_EQ (entryOf (1).contentVersion, publicationsBefore + 2);
    EXPECT_EQ (copy (5, 1).second.getSample (0, 0), source.sampleAt (0, 5));
}

TEST_F (PlaybackSampleCacheTest, ANewLayoutKeepsThePagesItStillCoversAndDropsTheOthers)
{
    TestSampleSource source (1, 2, 10 * page);
    // The end margin adds page 3, so this fill reads pages 0 to 3.
    ASSERT_TRUE (fill (source, { { 0, 3 * page } }));
    const auto kept = entryOf (2);

    // Now pages 2 to 4 are needed. Pages 2 and 3 carry over with their buffers and page 4 is the
    // one new read, which makes five reads in total.
    ASSERT_TRUE (fill (source, { { 2 * page + 4096, 4 * page } }));

    EXPECT_EQ (entryOf (2).data, kept.data);
    EXPECT_EQ (pagesRead (source), (std::set<juce::int64> { 0, 1, 2, 3, 4 })) << "page 2 is not read again";
    EXPECT_EQ (source.reads().size(), 5u);
    EXPECT_FALSE (copy (0, 4).first) << "page 0 left the table";
    EXPECT_TRUE (cache.isReady (rate, 2, 10 * page, { 2 * page, 4 * page }));
}

TEST_F (PlaybackSampleCacheTest, AnotherRateOrChannelCountStartsFromEmptyPages)
{
    TestSampleSource stereo (1, 2, 2 * page);
    ASSERT_TRUE (fill (stereo, { { 0, page } }));

    TestSampleSource mono (2, 1, 2 * page);
    ASSERT_TRUE (fill (mono, { { 0, page } }));

    // Pages 0 and 1 were resident for the stereo source, yet both are read again: a buffer with
    // another channel count cannot be reused. Page 1 is needed for the end margin.
    EXPECT_EQ (mono.reads().size(), 2u);
    EXPECT_TRUE (cache.isReady (rate, 1, 2 * page, { 0, page }));
    EXPECT_EQ (copy (3, 1, 1).second.getSample (0, 0), mono.sampleAt (0, 3));
}

TEST_F (PlaybackSampleCacheTest, FailedReadsLeaveTheirPagesEmptyAndTheRequestFinishesAsFailed)
{
    TestSampleSource source (1, 2, 3 * page);
    source.failingPages = { 1 };
    PlaybackSampleCache::Preparation preparation;

    EXPECT_FALSE (fill (source, { { 0, 3 * page } }, &preparation));
    EXPECT_FALSE (preparation.allReadsSucceeded);
    EXPECT_EQ (pagesRead (source), (std::set<juce::int64> { 0, 1, 2 })) << "the pages after a failure are read";
    EXPECT_EQ (entryOf (1).data, nullptr);
    EXPECT_TRUE (cache.isReady (rate, 2, 3 * page, { 2 * page, 3 * page }));
    EXPECT_FALSE (cache.isReady (rate, 2, 3 * page, { 0, 3 * page }));

    source.failingPages.clear();
    EXPECT_TRUE (fill (source, { { 0, 3 * page } }));
    // Three reads in the first request and one in the second. No generation bump lies between
    // them, so pages 0 and 2 still count as current.
    EXPECT_EQ (source.reads().size(), 4u) << "only the failed page is read again";
    EXPECT_TRUE (cache.isReady (rate, 2, 3 * page, { 0, 3 * page }));
}

TEST_F (PlaybackSampleCacheTest, AnUnusableSourceOrAStaleRequestFailsAtOnce)
{
    TestSampleSource source (1, 2, page);
    const struct
    {
        const char* what;
        double sampleRate;
        int channels;
        juce::int64 length;
        bool stillCurrent;
        std::uint64_t generation;
    } cases[] = {
        { "negative length", rate, 2, -1, true, 1 },
        { "no channel", rate, 0, page, true, 1 },
        { "rate 0", 0.0, 2, page, true, 1 },
        { "rate not a number", std::numeric_limits<double>::quiet_NaN(), 2, page, true, 1 },
        { "a newer request", rate, 2, page, false, 1 },
        { "an older generation", rate, 2, page, true, 0 },
    };

    for (const auto& c : cases)
    {
        PlaybackSampleCache::Preparation preparation;
        const std::lock_guard<std::mutex> lock (cache.getPrepareMutex());
        // A copy for the lambda to capture by value.
        const bool current = c.stillCurrent;
        EXPECT_FALSE (cache.prepare (
            c.sampleRate, c.channels, c.length, { { 0, 100 } }, c.generation, source.readFunction(),
            [current] { return current; }, preparation, 1))
            << c.what;
        // A refused request counts as finished too; a caller that loops until finished would
        // otherwise never stop.
        EXPECT_TRUE (preparation.finished) << c.what;
    }

    EXPECT_TRUE (source.reads().empty());
    EXPECT_EQ (cache.getPublishCount(), 0u);
}

TEST_F (PlaybackSampleCacheTest, ARequestThatLosesItsGenerationDuringAReadPublishesNothingMore)
{
    TestSampleSource source (1, 2, 3 * page);
    // Runs inside the second page's read, while fill holds the prepare mutex around the call. Page
    // 0 has been published by then, page 1 is being read under generation 1, and page 2 has not
    // been started.
    source.beforeRead = [this] (juce::int64 start) {
        if (start == page)
            cache.bumpGeneration();
    };

    EXPECT_FALSE (fill (source, { { 0, 3 * page } }));
    EXPECT_EQ (pagesRead (source), (std::set<juce::int64> { 0, 1 }));
    EXPECT_NE (entryOf (0).data, nullptr);
    EXPECT_EQ (entryOf (1).data, nullptr) << "the page read under the old generation was dropped";
}

TEST_F (PlaybackSampleCacheTest, EmptyingDropsEveryPageUnderANewGenerationOnceReadersLeft)
{
    TestSampleSource source (1, 2, 2 * page);
    ASSERT_TRUE (fill (source, { { 0, 2 * page } }));

    // This scope pins the filled snapshot. empty() has to run on another thread, because it does
    // not return before the scope is given back.
    auto held = cache.acquireReadScope();
    std::atomic<bool> emptied { false };
    std::thread emptier ([&] {
        cache.empty();
        emptied = true;
    });

    // A higher count proves that the empty table is already published, so the emptier is now
    // waiting for the reader and not merely late to start.
    ASSERT_TRUE (waitUntil ([&] { return cache.getPublishCount() > held.publishCount; }));
    // Gives an empty() that does not wait the time to return and be caught. A correct one cannot
    // fail here, however slow the machine is.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (emptied.load()) << "the pages stay while a reader holds the old snapshot";
    float sample = 0.0f;
    float* dest[] = { &sample };
    EXPECT_TRUE (held.copy (dest, 1, 0, 7, 1, 0));
    EXPECT_EQ (sample, source.sampleAt (0, 7));

    // Must come before the join: the emptier waits for this scope, so the other order would never
    // end.
    cache.releaseReadScope (held);
    emptier.join();

    EXPECT_TRUE (emptied.load());
    EXPECT_EQ (cache.getGeneration(), 2u);
    EXPECT_FALSE (cache.isReady (rate, 2, 2 * page, { 0, 1 }));
    EXPECT_EQ (copy (7, 1).second.getSample (0, 0), 0.0f) << "the empty table has no length: all zeros";
}

//==============================================================================
TEST_F (PlaybackSampleCacheTest, TheReaderDescribesTheSourceAsResidentFloatPlayback)
{
    CachedPlaybackReader reader (cache, rate, 2, 3 * page);
    EXPECT_EQ (reader.getFormatName(), "ARA resident playback");
    EXPECT_EQ (reader.sampleRate, rate);
    EXPECT_EQ (reader.numChannels, 2u);
    EXPECT_EQ (reader.lengthInSamples, 3 * page);
    EXPECT_EQ (reader.bitsPerSample, 32u);
    EXPECT_TRUE (reader.usesFloatingPointData);
    EXPECT_EQ (reader.input, nullptr);
}

TEST_F (PlaybackSampleCacheTest, TheReaderReadsZerosForAnotherFormatAndInStrictModeForStalePages)
{
    const auto length = 2 * page;
    TestSampleSource source (1, 2, length);
    ASSERT_TRUE (fill (source, { { 0, length } }));

    // The 99 in channel 1 is the sample returned, so a result of 0 proves that the reader wrote
    // zeros and did not just leave the buffer alone.
    const auto read = [] (CachedPlaybackReader& reader, juce::int64 start) {
        juce::AudioBuffer<float> out (2, 16);
        out.clear();
        out.setSample (1, 0, 99.0f);
        // JUCE declares the destination as int pointers. A reader with usesFloatingPointData set
        // writes floats through them, so the cast changes only the type.
        const bool ok = reader.readSamples (reinterpret_cast<int* const*> (out.getArrayOfWritePointers()), 2, 0, start, 16);
        return std::make_pair (ok, out.getSample (1, 0));
    };

    CachedPlaybackReader matching (cache, rate, 2, length);
    EXPECT_EQ (read (matching, 30), std::make_pair (true, source.sampleAt (1, 30)));

    CachedPlaybackReader otherRate (cache, 44100.0, 2, length);
    CachedPlaybackReader otherChannels (cache, rate, 1, length);
    // Either mismatch fails with zeros even though strict mode is off and the samples at 30 are
    // resident.
    for (auto* other : { &otherRate, &otherChannels })
    {
        juce::AudioBuffer<float> out (1, 16);
        std::fill_n (out.getWritePointer (0), 16, 99.0f);
        auto* dest = reinterpret_cast<int* const*> (out.getArrayOfWritePointers());
        EXPECT_FALSE (other->readSamples (dest, 1, 0, 30, 16));
        EXPECT_EQ (out.getMagnitude (0, 16), 0.0f);
    }

    cache.bumpGeneration();
    EXPECT_EQ (read (matching, 30), std::make_pair (true, source.sampleAt (1, 30))) << "lenient mode ignores generations";

    matching.setRequireResidentPages (true);
    EXPECT_EQ (read (matching, 30), std::make_pair (false, 0.0f));

    // This request brings page 0 up to the new generation and, needing nothing else, drops page 1
    // from the table.
    ASSERT_TRUE (fill (source, { { 0, 100 } }));
    EXPECT_EQ (read (matching, 30), std::make_pair (true, source.sampleAt (1, 30)));
    EXPECT_EQ (read (matching, length + 5), std::make_pair (true, 0.0f)) << "outside the source is never missing";
    // The 16 samples straddle the boundary: 8 in page 0, which is current, and 8 in page 1. One
    // missing part fails the whole read.
    EXPECT_EQ (read (matching, page - 8).first, false) << "page 1 left the table";

    CachedPlaybackReader longer (cache, rate, 2, length + 1);
    longer.setRequireResidentPages (true);
    EXPECT_EQ (read (longer, 30), std::make_pair (false, 0.0f)) << "laid out for another length";
}

TEST_F (PlaybackSampleCacheTest, AHeldScopeCollectsWhetherEveryReadWasCompleteAndIsGivenBackOnDestruction)
{
    TestSampleSource source (1, 2, 4 * page);
    ASSERT_TRUE (fill (source, { { 0, 100 } }));

    // On the heap so that the test can destroy it, and with it the held scope, at a chosen moment.
    auto reader = std::make_unique<CachedPlaybackReader> (cache, rate, 2, 4 * page);
    reader->holdScope();
    juce::AudioBuffer<float> out (2, 16);
    auto* dest = reinterpret_cast<int* const*> (out.getArrayOfWritePointers());

    EXPECT_TRUE (reader->readSamples (dest, 2, 0, 0, 16));
    EXPECT_FALSE (reader->readSamples (dest, 2, 0, 3 * page, 16));
    EXPECT_TRUE (reader->readSamples (dest, 2, 0, 16, 16));
    // The failure in the middle is remembered although the last read succeeded. Taking the answer
    // also resets it, so the second call reports true.
    EXPECT_FALSE (reader->takeAllReadsComplete());
    EXPECT_TRUE (reader->takeAllReadsComplete());

    // The held scope keeps the snapshot: a new layout waits for it.
    std::atomic<bool> published { false };
    std::thread writer ([&] {
        fill (source, { { 3 * page, 3 * page + 10 } });
        published = true;
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (published.load());

    // Destroying the reader gives its scope back and lets the writer publish. Joining first would
    // wait forever.
    reader.reset();
    writer.join();
    EXPECT_TRUE (published.load());
}
