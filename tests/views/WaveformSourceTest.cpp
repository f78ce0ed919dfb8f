// A waveform source driven slice by slice with a clock the test sets: the overview size
// and the budgets, eviction, the rotation between detail requests, backoffs, holds after
// content changes and change notifications.

#include "tests/model/ScopedLogCapture.h"
#include "tests/support/TestData.h"
#include "tests/views/WaveformTestSupport.h"
#include "views/waveform/Source.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>

using namespace lyrax::waveform;
using namespace lyrax::waveform::test;

namespace
{
// A slice reads at most one block of 32768 samples, so the tests state positions and lengths in
// blocks and can predict the number of slices.
constexpr long long block = Source::blockFrames;

/** Counts the change messages a source sends. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (Source& s)
        : source (s)
    {
        // The counter registers here, unregisters in its destructor and keeps a plain reference,
        // so it has to be destroyed before its source.
        source.addChangeListener (this);
    }
    ~ChangeCounter() override { source.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers a pending message now and returns the count. */
    int deliver()
    {
        // The broadcaster merges messages that are still pending into one callback. The count is
        // therefore of deliveries: two changes between two calls add one.
        source.dispatchPendingMessages();
        return count;
    }

    Source& source;
    int count = 0;
};

/** Takes all but `free` bytes of a budget for the lifetime of the object. */
struct BudgetHog
{
    BudgetHog (MemoryBudget& budget, size_t free)
        : reservation (budget)
    {
        // What other holders already use is subtracted too: with a capacity of 1000, 300 in use
        // and 100 to leave free, the hog takes 600. The sizes are unsigned, so the bytes in use
        // plus those left free must not exceed the capacity.
        EXPECT_TRUE (reservation.resize (budget.getCapacity() - budget.getUsed() - free));
    }
    MemoryBudget::Reservation reservation;
};

// Nothing runs in the background: a test plays the worker by calling useTimeSlice, which does one
// step and returns the milliseconds to wait before the next. 1 means go on at once, and idlePollMs
// that there is nothing to do. The reads go to a shared log, so tests can check their order as
// well as their result.
class WaveformSource : public ::testing::Test
{
protected:
    std::shared_ptr<Source> makeSource (double rate, int channels, long long length, MemoryReader::Generator generator = nullptr)
    {
        // The default signal is a sawtooth that repeats every 100 samples between -0.5 and 0.49,
        // so a scanned peak of it is never silent.
        if (generator == nullptr)
            generator = [] (int, juce::int64 i) { return (i % 100) / 100.0f - 0.5f; };
        auto source = std::make_shared<Source> (worker, clock);
        source->initialise (rate, channels, length);
        source->attachReader (std::make_unique<MemoryReader> (rate, channels, length, std::move (generator), log));
        return source;
    }

    /** A source with one view attached, which makes its overview active. */
    std::shared_ptr<Source> makeViewedSource (double rate, int channels, long long length, MemoryReader::Generator generator = nullptr)
    {
        auto source = makeSource (rate, channels, length, std::move (generator));
        source->updateActivity (+1, std::nullopt);
        return source;
    }

    std::vector<long long> readBlocks() const
    {
        std::vector<long long> blocks;
        for (const auto position : log->positions())
            blocks.push_back (position / block);
        return blocks;
    }

    TestClock clock;
    std::shared_ptr<Worker> worker = makeStoppedWorker();
    std::shared_ptr<ReadLog> log = std::make_shared<ReadLog>();
};
} // namespace

TEST (WaveformOverviewSize, ChoosesTheFinestResolutionWithin256KiBPerSource)
{
    struct Case
    {
        long long length;
        int channels;
        long long samplesPerPeak;
        size_t bytes;
    };
    // The costs roughly halve each time the samples per peak double. A source that fits into a
    // single peak, or has no samples, costs nothing.
    const Case costs[] = {
        { 28800000, 2, 256, 1804952 },
        { 28800000, 2, 512, 903112 },
        { 28800000, 2, 1024, 452152 },
        { 28800000, 2, 2048, 226632 },
        { 2646000, 1, 256, 83488 },
        { 256, 2, 256, 0 },
        { 0, 2, 256, 0 },
    };
    for (const auto& c : costs)
        EXPECT_EQ (Source::overviewCost (c.length, c.channels, c.samplesPerPeak), c.bytes) << c.length << " at " << c.samplesPerPeak;

    // For this length 1024 samples per peak cost 452152 bytes, over the limit of 262144, and 2048
    // cost 226632, which fits. The mono source below fits at 256 already and stays there, as do
    // the very short and the empty one.
    EXPECT_EQ (Source::chooseSamplesPerPeak (28800000, 2), 2048);
    EXPECT_EQ (Source::chooseSamplesPerPeak (2646000, 1), 256);
    EXPECT_EQ (Source::chooseSamplesPerPeak (100, 2), 256);
    EXPECT_EQ (Source::chooseSamplesPerPeak (0, 0), 256);
    // Halving stops at the whole length in one peak.
    EXPECT_EQ (Source::nextSamplesPerPeak (1000, 512), 1000);
    // Twice 256 is 512, still below the length. Twice 512 would be 1024, which is why the line
    // above gets 1000.
    EXPECT_EQ (Source::nextSamplesPerPeak (1000, 256), 512);
}

TEST (WaveformMemoryBudget, GrantsWithinCapacityAndCountsEveryChange)
{
    MemoryBudget budget (1000);
    MemoryBudget::Reservation a (budget);
    MemoryBudget::Reservation b (budget);

    EXPECT_TRUE (a.resize (600));
    EXPECT_EQ (budget.getChanges(), 1u);
    // 600 + 500 exceeds 1000. A request is granted whole or not at all, so b holds nothing
    // afterwards instead of the 400 bytes that were left.
    EXPECT_FALSE (b.resize (500));
    EXPECT_EQ (b.getBytes(), 0u);
    EXPECT_EQ (budget.getChanges(), 1u); // a refusal changes nothing
    EXPECT_TRUE (b.resize (400));
    EXPECT_TRUE (a.resize (600)); // no change, not counted
    EXPECT_EQ (budget.getChanges(), 2u);

    a.clear();
    EXPECT_EQ (budget.getUsed(), 400u);
    EXPECT_EQ (budget.getChanges(), 3u);
    {
        MemoryBudget::Reservation c (budget);
        EXPECT_TRUE (c.resize (600));
    }
    EXPECT_EQ (budget.getUsed(), 400u); // given back when destroyed
    // The inner scope counts twice, once for the grant and once for the return in the destructor:
    // 3 + 2 = 5.
    EXPECT_EQ (budget.getChanges(), 5u);
}

TEST (WaveformMemoryBudget, NeverExceedsItsCapacityUnderConcurrentHolders)
{
    MemoryBudget budget (100000);
    std::atomic<bool> exceeded { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            MemoryBudget::Reservation reservation (budget);
            juce::Random random (t + 1);
            for (int i = 0; i < 20000; ++i)
            {
                // Four threads asking for up to 39999 bytes each can want 160000 together, more
                // than the capacity, so grants and refusals mix. The result is ignored because
                // either is fine; what matters is the total in use.
                reservation.resize (static_cast<size_t> (random.nextInt (40000)));
                if (budget.getUsed() > budget.getCapacity())
                    exceeded = true;
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE (exceeded.load());
    // Each reservation ends with its thread's function, so after the joins everything has been
    // given back.
    EXPECT_EQ (budget.getUsed(), 0u);
}

TEST_F (WaveformSource, AViewMakesTheOverviewActiveAndTheWorkerScansItWhole)
{
    // Five whole blocks and 123 samples make six slices, the last one short. The two spikes at
    // sample 70000 lie in block 2 and have opposite signs, so swapped channels would show.
    const long long length = 5 * block + 123;
    auto source = makeSource (48000.0, 2, length, [] (int ch, juce::int64 i) { return i == 70000 ? (ch == 0 ? 0.9f : -0.8f) : 0.0f; });
    EXPECT_FALSE (source->getStatus().overviewActive);
    EXPECT_EQ (source->useTimeSlice(), Source::idlePollMs); // nothing to do before a view attaches

    source->updateActivity (+1, std::nullopt);
    const auto status = source->getStatus();
    EXPECT_TRUE (status.overviewActive);
    EXPECT_EQ (status.samplesPerPeak, 256);
    EXPECT_EQ (status.overviewBytes, Source::overviewCost (length, 2, 256));

    EXPECT_EQ (runSlices (*source), 6);
    EXPECT_EQ (readBlocks(), (std::vector<long long> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ (source->getStatus().scannedHighWater, length);

    // These checks are one-sided: a stored peak may lie a little further out than the sample but
    // must not fall short of it.
    EXPECT_GE (source->queryOverview (0, 69000, 71000).maximum, 0.9f);
    EXPECT_LE (source->queryOverview (1, 69000, 71000).minimum, -0.8f);
    EXPECT_EQ (source->queryOverview (0, 0, 60000).maximum, 0.0f);
    EXPECT_EQ (source->useTimeSlice(), Source::idlePollMs);
}

TEST_F (WaveformSource, SourcesWithNothingToReadReadNothing)
{
    struct Case
    {
        double rate;
        int channels;
        long long length;
    };
    // Each case has one zero, in the length, the channels or the rate. A view is attached in all
    // of them, so it is the format alone that keeps the source idle.
    for (const auto& c : { Case { 48000.0, 2, 0 }, Case { 48000.0, 0, 10000 }, Case { 0.0, 2, 10000 } })
    {
        auto source = makeViewedSource (c.rate, c.channels, c.length);
        EXPECT_EQ (source->useTimeSlice(), Source::idlePollMs) << c.rate << " " << c.channels << " " << c.length;
        EXPECT_EQ (log->count(), 0);
    }
}

TEST_F (WaveformSource, LongSourceGetsACoarserOverviewRefinedWhenMemoryIsFreed)
{
    const long long length = 60 * 48000; // one minute of stereo
    const auto fine = Source::overviewCost (length, 2, 256);
    const auto coarse = Source::overviewCost (length, 2, 512);
    // Without the hog the fine overview would be allowed. This makes sure that the shared budget,
    // not the limit per source, forces the coarser one below.
    ASSERT_LE (fine, Source::overviewLimitPerSource);

    auto hog = std::make_unique<BudgetHog> (MemoryBudget::overview(), coarse + 100);
    auto source = makeViewedSource (48000.0, 2, length);
    EXPECT_EQ (source->getStatus().samplesPerPeak, 512);
    EXPECT_EQ (source->getStatus().overviewBytes, coarse);
    runSlices (*source);

    // Memory freed elsewhere: the first slice after the complete scan tries finer.
    hog.reset();
    log->clear();
    EXPECT_EQ (source->useTimeSlice(), 1);
    auto status = source->getStatus();
    EXPECT_EQ (status.samplesPerPeak, 256);
    EXPECT_TRUE (status.refining);
    // Both overviews are held during the refinement, so the budget needs room for the fine one on
    // top of the coarse one. The coarse bytes go back when the fine scan is complete.
    EXPECT_EQ (status.overviewBytes, coarse + fine);

    // While the fine scan runs, the coarse overview shows the rest.
    EXPECT_FALSE (source->queryOverview (0, length - 1000, length).isEmpty());

    runSlices (*source);
    status = source->getStatus();
    EXPECT_FALSE (status.refining);
    EXPECT_EQ (status.overviewBytes, fine);
    // The fine scan reads the whole source again: 2880000 samples in blocks of 32768, rounded up,
    // are 88 reads. The log was cleared after the coarse scan, so its reads are not among them.
    EXPECT_EQ (log->count(), static_cast<int> ((length + block - 1) / block));
}

TEST_F (WaveformSource, MakeRoomEvictsTheSourceIdleLongestOnly)
{
    const long long length = 60 * 44100;
    const auto cost = Source::overviewCost (length, 1, 256);

    // Idle in this order: first, second, then the requester.
    auto first = makeViewedSource (44100.0, 1, length);
    auto second = makeViewedSource (44100.0, 1, length);
    auto requester = makeViewedSource (44100.0, 1, length);
    auto viewed = makeViewedSource (44100.0, 1, length);
    auto pinned = makeSource (44100.0, 1, length);
    pinned->setEvictWhenUnused (false);
    pinned->updateActivity (0, std::nullopt); // wanted and not evictable: active without views
    // The clock does not move between these three calls, so the order of the calls alone has to
    // decide which source has been idle longest.
    first->updateActivity (-1, std::nullopt);
    second->updateActivity (-1, std::nullopt);
    requester->updateActivity (-1, std::nullopt);

    for (auto* s : { first.get(), second.get(), requester.get(), viewed.get(), pinned.get() })
        EXPECT_TRUE (s->getStatus().overviewActive);

    // The hog is made after the sources have taken their overviews and leaves 10 bytes, so there
    // is no room for another one without an eviction.
    const BudgetHog hog (MemoryBudget::overview(), 10);
    const auto usedBefore = MemoryBudget::overview().getUsed();
    ChangeCounter firstChanges (*first);

    // Evicting the first source leaves cost + 10 bytes free, which is enough, so the second one
    // stays. The requester is passed in so that it is not evicted for its own sake, although it is
    // idle too.
    Source::makeRoom (cost, requester.get());
    EXPECT_FALSE (first->getStatus().overviewActive);
    EXPECT_EQ (first->getStatus().overviewBytes, 0u);
    EXPECT_EQ (firstChanges.deliver(), 1);
    EXPECT_TRUE (second->getStatus().overviewActive);
    EXPECT_EQ (MemoryBudget::overview().getUsed(), usedBefore - cost);

    // Asking for everything evicts what may go, and stops there.
    Source::makeRoom (MemoryBudget::overview().getCapacity(), requester.get());
    EXPECT_FALSE (second->getStatus().overviewActive);
    for (auto* s : { requester.get(), viewed.get(), pinned.get() })
        EXPECT_TRUE (s->getStatus().overviewActive);

    // An evicted source comes back when a view attaches again.
    first->updateActivity (+1, std::nullopt);
    // Its overview fits again because the two evictions freed twice its cost.
    EXPECT_TRUE (first->getStatus().overviewActive);
}

TEST_F (WaveformSource, TwoRequestsAreServedInTurnWithOverviewSlicesBetween)
{
    auto source = makeViewedSource (48000.0, 1, 20 * block);
    Source::DetailView near;
    Source::DetailView far;
    bool granted = false;
    ASSERT_TRUE (source->requestDetail (near, 10 * block, 13 * block, 4, granted));
    ASSERT_TRUE (source->requestDetail (far, 15 * block, 18 * block, 4, granted));

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (source->useTimeSlice(), 1);
    // Detail and overview slices alternate, and the detail slices alternate between the two
    // requests: 10, 15, 11, 16, 12, 17. After the sixth detail block nothing is left to alternate
    // with, so overview blocks 6 and 7 follow each other.
    EXPECT_EQ (readBlocks(), (std::vector<long long> { 10, 0, 15, 1, 11, 2, 16, 3, 12, 4, 17, 5, 6, 7 }));

    const auto status = source->getStatus();
    EXPECT_EQ (status.detailBlocks.size(), 6u);
    // At 4 samples per peak a block has 8192 peaks of 4 bytes, so each of the six takes 32768
    // bytes.
    EXPECT_EQ (status.detailBytes, 6u * (block / 4) * sizeof (float));
}

TEST_F (WaveformSource, AnOverviewSliceAlsoFillsDetailBlocksAtItsPosition)
{
    auto source = makeViewedSource (48000.0, 2, 3 * block);
    Source::DetailView raw;
    Source::DetailView peaks;
    bool granted = false;
    source->requestDetail (raw, 2 * block, 3 * block, 0, granted);
    source->requestDetail (peaks, 0, block, 64, granted);

    runSlices (*source);
    // Block 0's peaks came with its overview slice, which followed the raw block.
    EXPECT_EQ (readBlocks(), (std::vector<long long> { 2, 0, 1, 2 }));
    // The blocks are listed by position, not by arrival: raw block 2 was read first and comes
    // last. It was read a second time when the overview scan reached it.
    EXPECT_EQ (source->getStatus().detailBlocks, (std::vector<Source::BlockKey> { { 0, 64 }, { 2 * block, 0 } }));
}

TEST_F (WaveformSource, FailedReadsBackOffFrom200MillisecondsDoublingTo2000)
{
    auto source = makeViewedSource (48000.0, 1, 4 * block);
    log->failAll (true);
    const lyrax::test::ScopedLogCapture logged;

    // The delay doubles with each failure in a row; after 1600 it would be 3200 and is cut to
    // 2000. The last case shows that it stays there.
    for (const int delay : { 200, 400, 800, 1600, 2000, 2000 })
    {
        const auto reads = log->count();
        EXPECT_EQ (source->useTimeSlice(), 1);
        EXPECT_EQ (log->count(), reads + 1);
        EXPECT_EQ (source->getStatus().overviewBackoff.delayMs, delay);

        // No read before the wait has passed; the answer is the wait, at most a second.
        EXPECT_EQ (source->useTimeSlice(), std::min (delay, Source::idlePollMs));
        clock.advance (delay - 1);
        EXPECT_EQ (source->useTimeSlice(), 1); // one millisecond left
        EXPECT_EQ (log->count(), reads + 1);
        // The wait is over exactly when the delay has passed, so the next round starts with a
        // read.
        clock.advance (1);
    }

    // One report for the whole run of failures.
    EXPECT_EQ (logged.lines(), juce::StringArray ("Reading samples 0 to 32768 for a waveform failed; retrying after a pause."));

    log->heal();
    EXPECT_EQ (source->useTimeSlice(), 1);
    EXPECT_EQ (source->getStatus().overviewBackoff.delayMs, 0);
    // The position moves on after a successful read, so the failed block was tried again and not
    // skipped.
    EXPECT_EQ (source->getStatus().scanPosition, block);
}

TEST_F (WaveformSource, AFailingDetailBlockWaitsWhileOtherRequestsProceed)
{
    auto source = makeViewedSource (48000.0, 1, 20 * block);
    runSlices (*source); // the overview first, so that only detail remains
    log->clear();
    // Two waits are at work from here: one for the failed block itself and one that pauses all
    // detail reads of the source. A success clears the second, while the first lasts until its own
    // block is read or its request goes.
    log->failAt (10 * block);

    Source::DetailView failing;
    Source::DetailView healthy;
    bool granted = false;
    source->requestDetail (failing, 10 * block, 11 * block, 8, granted);
    source->requestDetail (healthy, 15 * block, 18 * block, 8, granted);

    EXPECT_EQ (source->useTimeSlice(), 1); // block 10 fails
    auto status = source->getStatus();
    EXPECT_EQ (status.detailBackoff.delayMs, 200);
    ASSERT_EQ (status.failedBlocks.size(), 1u);
    EXPECT_EQ (status.failedBlocks[0].second.delayMs, 200);
    EXPECT_EQ (source->useTimeSlice(), 200); // everything waits for the global backoff

    // Both waits end together here, and block 10 could be read again. Requests whose blocks have
    // not failed go first, so one bad block cannot hold up the others, and their success sets the
    // shared delay back to 0.
    clock.advance (200);
    runSlices (*source, 3); // the healthy request's blocks go first
    EXPECT_EQ (readBlocks(), (std::vector<long long> { 10, 15, 16, 17 }));
    EXPECT_EQ (source->getStatus().detailBackoff.delayMs, 0);

    EXPECT_EQ (source->useTimeSlice(), 1); // then block 10 again, failing again
    status = source->getStatus();
    // The shared wait starts again at 200 because it was cleared in between. The block's own
    // failures add up, so it now waits 400.
    EXPECT_EQ (status.detailBackoff.delayMs, 200);
    EXPECT_EQ (status.failedBlocks[0].second.delayMs, 400);
    clock.advance (200);
    EXPECT_EQ (source->useTimeSlice(), 200); // its own wait is longer

    log->heal();
    clock.advance (200);
    EXPECT_EQ (source->useTimeSlice(), 1);
    status = source->getStatus();
    EXPECT_TRUE (status.failedBlocks.empty());
    // Three blocks of the healthy request and the recovered block 10.
    EXPECT_EQ (status.detailBlocks.size(), 4u);

    // A request that goes takes its failures with it.
    log->failAt (18 * block);
    source->requestDetail (healthy, 18 * block, 19 * block, 8, granted);
    EXPECT_EQ (source->useTimeSlice(), 1);
    EXPECT_EQ (source->getStatus().detailBackoff.delayMs, 200);
    // If the shared delay outlived the failed request, the detail blocks of other requests would
    // wait 200 ms for a block that nobody wants any more.
    healthy.reset();
    status = source->getStatus();
    EXPECT_TRUE (status.failedBlocks.empty());
    EXPECT_EQ (status.detailBackoff.delayMs, 0);
}

TEST_F (WaveformSource, ReleasingARequestReturnsItsMemoryAndRefusedViewsAreToldToAskAgain)
{
    auto source = makeViewedSource (48000.0, 1, 20 * block);
    runSlices (*source);
    const auto rawBlock = static_cast<size_t> (block) * sizeof (float);
    // A raw block takes 32768 * 4 = 131072 bytes and the hog leaves room for two. The first
    // request takes one, so the second, which needs two, is refused whole.
    const BudgetHog hog (MemoryBudget::detail(), 2 * rawBlock);

    Source::DetailView first;
    Source::DetailView second;
    bool granted = false;
    EXPECT_TRUE (source->requestDetail (first, 0, block, 0, granted));
    EXPECT_TRUE (granted);
    EXPECT_FALSE (source->requestDetail (second, 4 * block, 6 * block, 0, granted)); // two more do not fit
    EXPECT_FALSE (granted);
    EXPECT_EQ (source->getStatus().detailBytes, rawBlock);

    // A request larger than 2 MiB is refused whatever the budget holds.
    Source::DetailView huge;
    // 17 raw blocks are 2228224 bytes, one block more than the 2097152 allowed.
    EXPECT_FALSE (source->requestDetail (huge, 0, 17 * block, 0, granted));

    runSlices (*source);
    EXPECT_EQ (source->getStatus().detailBlocks.size(), 1u);

    ChangeCounter changes (*source);
    const auto budgetChanges = MemoryBudget::detail().getChanges();
    first.reset();
    EXPECT_EQ (source->getStatus().detailBytes, 0u);
    EXPECT_TRUE (source->getStatus().detailBlocks.empty());
    EXPECT_GT (MemoryBudget::detail().getChanges(), budgetChanges);

    // The release gives the memory back at once, but the message to the refused view is sent from
    // the next slice. The view then has to ask again itself; the refused request is not kept.
    source->useTimeSlice();
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_TRUE (source->requestDetail (second, 4 * block, 6 * block, 0, granted));
}

TEST_F (WaveformSource, ContentChangeHoldsTheScan200MillisecondsThenRescansIt)
{
    auto source = makeViewedSource (48000.0, 1, 3 * block);
    runSlices (*source);
    log->clear();

    source->holdForContentChange();
    EXPECT_EQ (source->useTimeSlice(), 200);
    clock.advance (199);
    EXPECT_EQ (source->useTimeSlice(), 1);
    // The 1 returned above is the last millisecond of the hold, but a slice that has read
    // something returns 1 as well. The empty log tells the two apart.
    EXPECT_EQ (log->count(), 0);

    clock.advance (1);
    EXPECT_EQ (runSlices (*source), 3);
    EXPECT_EQ (readBlocks(), (std::vector<long long> { 0, 1, 2 }));
}

TEST_F (WaveformSource, AStreamOfContentChangesRescansOneSecondAfterTheFirst)
{
    auto source = makeViewedSource (48000.0, 1, 3 * block);
    runSlices (*source);
    log->clear();

    for (int elapsed = 0; elapsed < 1000; elapsed += 100)
    {
        source->holdForContentChange();
        // Each change pushes the rescan back to 200 ms from now, but not past 1000 ms after the
        // first change. At 800 ms the wait is still 200, at 900 only 100. Without that limit a
        // steady stream of edits would put the rescan off for good.
        EXPECT_EQ (source->useTimeSlice(), std::min (200, 1000 - elapsed)) << elapsed;
        clock.advance (100);
    }
    EXPECT_EQ (log->count(), 0);

    source->holdForContentChange(); // one second after the first: no longer held
    EXPECT_EQ (source->useTimeSlice(), 1);
    EXPECT_EQ (readBlocks(), (std::vector<long long> { 0 }));
}

TEST_F (WaveformSource, ContentChangeDuringAScanRescansWhatWasScannedInWholePeaks)
{
    // Hours of stereo: the overview takes 65536 samples per peak, more than one slice.
    const long long length = 6LL * 3600 * 48000;
    auto source = makeViewedSource (48000.0, 2, length);
    ASSERT_EQ (source->getStatus().samplesPerPeak, 65536);

    source->holdForContentChange(); // nothing scanned yet: nothing to rescan
    EXPECT_EQ (source->getStatus().rescanEnd, 0);
    EXPECT_EQ (source->useTimeSlice(), 1); // a running scan is not held

    source->holdForContentChange();
    auto status = source->getStatus();
    EXPECT_EQ (status.scanPosition, block);
    EXPECT_EQ (status.scanEnd, length);
    // One block has been scanned, half of the first peak of 65536 samples. A peak cannot be
    // renewed from part of its samples, so the end is rounded up to the whole peak. The running
    // scan keeps its position and its end.
    EXPECT_EQ (status.rescanEnd, 65536);

    // At the very end the rescan reaches the length and no further.
    auto small = makeViewedSource (48000.0, 1, block + 1000);
    runSlices (*small);
    small->holdForContentChange();
    // The length is 33768 samples and the end of its last peak would be 132 * 256 = 33792, beyond
    // the source, so the rescan is cut to the length.
    EXPECT_EQ (small->getStatus().rescanEnd, block + 1000);
}

TEST_F (WaveformSource, ScanProgressIsAnnouncedAtMostEvery40Milliseconds)
{
    auto source = makeViewedSource (48000.0, 1, 10 * block);
    ChangeCounter changes (*source);
    // Attaching the view may have left a message pending. It is delivered and the count set back,
    // so that the loop counts scan progress alone.
    changes.deliver();
    changes.count = 0;

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (source->useTimeSlice(), 1);
        changes.deliver();
        clock.advance (10);
    }
    // Slices at 0, 40 and 80 ms, and the one that completes the scan.
    EXPECT_EQ (changes.count, 4);

    // Detail is announced at once.
    Source::DetailView detail;
    bool granted = false;
    source->requestDetail (detail, 0, 2 * block, 2, granted);
    // The clock stands still in this loop, so a limit on the rate would swallow the second
    // message. Two blocks bring two messages: 4 + 2 = 6.
    for (int i = 0; i < 2; ++i)
    {
        source->useTimeSlice();
        changes.deliver();
    }
    EXPECT_EQ (changes.count, 6);
}

TEST_F (WaveformSource, OpensAFileOnTheWorkerOrReportsThatNoFormatCould)
{
    const lyrax::test::ScopedTemporaryFolder folder;
    const auto wav = folder.getChildFile ("clip.wav");
    {
        juce::AudioBuffer<float> samples (2, 50000);
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            samples.setSample (0, i, i == 40000 ? 0.75f : 0.0f);
            samples.setSample (1, i, i == 100 ? -0.5f : 0.0f);
        }
        juce::WavAudioFormat format;
        // The writer takes over the stream. The scope around it ends the writer before the source
        // opens the file, because the header gets its final length and the stream is closed when
        // the writer is destroyed.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    auto source = std::make_shared<Source> (worker, clock);
    // The view attaches before the source has a format, and initialise is not called. The rate,
    // the channels and the length come from the file once a slice has opened it, and the overview
    // has to start then without another view.
    source->updateActivity (+1, std::nullopt);
    source->attachFile (wav);
    runSlices (*source);
    auto status = source->getStatus();
    EXPECT_FALSE (status.readerFailed);
    EXPECT_EQ (status.numChannels, 2);
    EXPECT_EQ (status.length, 50000);
    EXPECT_EQ (status.sampleRate, 44100.0);
    EXPECT_EQ (status.scannedHighWater, 50000);
    // The file stores 16-bit samples, so 0.75 may come back slightly smaller; 0.74 leaves room for
    // that.
    EXPECT_GE (source->queryOverview (0, 39990, 40010).maximum, 0.74f);
    EXPECT_LE (source->queryOverview (1, 0, 256).minimum, -0.49f);

    const auto garbage = folder.getChildFile ("noise.wav");
    garbage.replaceWithText ("this is not audio");
    const lyrax::test::ScopedLogCapture logged;
    ChangeCounter changes (*source);
    const auto revision = status.revision;
    source->suspend();
    source->attachFile (garbage);
    // One slice tries the file, fails and goes idle. The answer is not 1, so the failed opening is
    // not tried again straight away.
    EXPECT_EQ (source->useTimeSlice(), Source::idlePollMs);
    status = source->getStatus();
    EXPECT_TRUE (status.readerFailed);
    // The revision rises although no samples arrived, so that whatever was drawn from the earlier
    // file is recognised as out of date.
    EXPECT_GT (status.revision, revision);
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_TRUE (logged.lines().joinIntoString ("\n").contains ("No audio format could open"));
}
