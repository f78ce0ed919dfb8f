/*
 * Exercises the background loading of host samples into a page cache: when a request begins, how
 * it is stopped or replaced, how loaders share workers and how failures end. A test builds a
 * LoadedSource, installs a request, starts the loader and compares the requested serial with the
 * completed one; equal serials mean that nothing is outstanding. Where order matters, the pool is
 * cut down to one worker and a Gate holds that worker inside a read, so the test can act while the
 * worker is known to be busy. The list of page starts kept by the fake source then shows which
 * reads happened.
 */
#include "playback/PlaybackCacheLoader.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/playback/PlaybackCacheTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

using lyrax::ara::PlaybackCacheLoader;
using lyrax::ara::PlaybackPreparationPool;
using lyrax::ara::PlaybackSampleCache;
using namespace lyrax::test;

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 page = PlaybackSampleCache::pageSize;

/** A pool that starts only its first worker, so that turns run in a known order. */
PlaybackPreparationPool::WorkerStarter firstWorkerOnly()
{
    // The count sits behind a shared pointer so that copies of the closure share it. The first
    // call sees 0 and starts its thread; later calls return false without touching theirs.
    auto started = std::make_shared<int> (0);
    return [started] (juce::Thread& thread) { return (*started)++ == 0 && thread.startThread (juce::Thread::Priority::normal); };
}

/** A gate that reads wait at until the test opens it. */
class Gate
{
public:
    // Counts the caller before blocking, so waitForWaiter returns only once a read has arrived
    // here. isOpen never goes back to false, so reads after open() pass straight through.
    void waitOpen (juce::int64)
    {
        std::unique_lock<std::mutex> lock (mutex);
        ++waiting;
        changed.notify_all();
        changed.wait (lock, [this] { return isOpen; });
    }

    void waitForWaiter()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return waiting > 0; });
    }

    void open()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        isOpen = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Counts arrivals and is never lowered, so waitForWaiter also returns at once after the first
    // read has gone on.
    int waiting = 0;
    bool isOpen = false;
};

/** A cache, its fake host source and its loader on a given pool or the process's. */
struct LoadedSource
{
    LoadedSource (int id, juce::int64 length, PlaybackPreparationPool* pool = nullptr)
        : source (id, 2, length),
          loader (pool != nullptr ? std::make_unique<PlaybackCacheLoader> (cache, *pool) : std::make_unique<PlaybackCacheLoader> (cache))
    {
    }

    // The loader goes first because it works on the cache, and the request's read function holds a
    // plain pointer to the source.
    ~LoadedSource() { loader.reset(); }

    // An empty list of ranges stands for the whole source. The generation is the one current at
    // this call, so a request built before a later bump carries the older number.
    PlaybackCacheLoader::Request request (std::vector<juce::Range<long long>> ranges = {})
    {
        PlaybackCacheLoader::Request r;
        r.sampleRate = rate;
        r.numChannels = source.numChannels;
        r.lengthInSamples = source.lengthInSamples;
        r.sampleRanges = ranges.empty() ? std::vector<juce::Range<long long>> { { 0, source.lengthInSamples } } : std::move (ranges);
        r.read = source.readFunction();
        r.generation = cache.getGeneration();
        return r;
    }

    // Also true before the first install, when both serials are 0, and after a failure. Tests that
    // care about the outcome ask didLastPreparationSucceed as well.
    bool settled() const { return loader->getCompletedSerial() == loader->getRequestedSerial(); }
    bool resident() { return cache.isReady (rate, source.numChannels, source.lengthInSamples, { 0, source.lengthInSamples }); }

    TestSampleSource source;
    PlaybackSampleCache cache;
    std::unique_ptr<PlaybackCacheLoader> loader;
};

/** The threads of this process (the system cannot show the workers' name, which is
    longer than a thread name may be). */
int countThreads()
{
    // Linux keeps one directory per thread there, the calling thread included, so the test uses
    // differences between counts.
    return juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false).size();
}
} // namespace

TEST (PlaybackCacheLoader, ARequestWaitsForStartThenFillsTheCache)
{
    LoadedSource loaded (1, 3 * page);
    loaded.loader->install (loaded.request());
    EXPECT_EQ (loaded.loader->getRequestedSerial(), 1u);

    // Gives a worker time to show itself if the install alone had queued the loader.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (loaded.source.reads().empty()) << "an installed request waits for start";
    EXPECT_EQ (loaded.loader->getCompletedSerial(), 0u);

    loaded.loader->start();
    ASSERT_TRUE (waitUntil ([&] { return loaded.settled(); }));
    EXPECT_TRUE (loaded.loader->didLastPreparationSucceed());
    EXPECT_TRUE (loaded.resident());
    // The source is three pages long and each page is read once.
    EXPECT_EQ (loaded.source.reads().size(), 3u);
}

TEST (PlaybackCacheLoader, StartWithoutARequestDoesNothingEvenWithoutWorkers)
{
    ScopedLogCapture log;
    // The starter refuses each thread, which leaves the pool without workers. With nothing
    // installed, start must neither raise a serial nor log a failure.
    PlaybackPreparationPool pool ([] (juce::Thread&) { return false; });
    LoadedSource loaded (1, page, &pool);

    loaded.loader->start();

    EXPECT_EQ (loaded.loader->getRequestedSerial(), 0u);
    EXPECT_TRUE (loaded.loader->didLastPreparationSucceed());
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (PlaybackCacheLoader, WithoutWorkersARequestCompletesAsFailedAndIsLogged)
{
    ScopedLogCapture log;
    PlaybackPreparationPool pool ([] (juce::Thread&) { return false; });
    EXPECT_EQ (pool.getStartedWorkers(), 0);
    LoadedSource loaded (1, page, &pool);

    loaded.loader->install (loaded.request());
    loaded.loader->start();

    // Checked without polling: no worker exists to finish the request, so start itself has to
    // complete it as failed before it returns.
    EXPECT_TRUE (loaded.settled());
    EXPECT_FALSE (loaded.loader->didLastPreparationSucceed());
    EXPECT_TRUE (loaded.loader->isIdleAfterFailure());
    EXPECT_TRUE (log.contains ("Could not start ARA playback preparation workers"));
    EXPECT_TRUE (loaded.source.reads().empty());
}

TEST (PlaybackCacheLoader, StopRemovesAQueuedLoaderBeforeAnyWorkerTakesIt)
{
    PlaybackPreparationPool pool (firstWorkerOnly());
    ASSERT_EQ (pool.getStartedWorkers(), 1);

    Gate gate;
    // Occupies the only worker, so the second loader is certain to be still queued when it is
    // stopped.
    LoadedSource busy (1, page, &pool);
    busy.source.beforeRead = [&gate] (juce::int64 start) { gate.waitOpen (start); };
    busy.loader->install (busy.request());
    busy.loader->start();
    gate.waitForWaiter();

    LoadedSource queued (2, page, &pool);
    queued.loader->install (queued.request());
    queued.loader->start();
    queued.loader->stop();

    EXPECT_TRUE (queued.settled());
    EXPECT_FALSE (queued.loader->didLastPreparationSucceed());

    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return busy.settled(); }));
    // Checked after the worker is free again; while the gate was shut, an empty list would have
    // proved nothing.
    EXPECT_TRUE (queued.source.reads().empty());

    // Stopping an idle loader only moves the serials on, keeping them equal.
    const auto before = busy.loader->getRequestedSerial();
    busy.loader->stop();
    // One request was installed, so before is 1 and the stop moves both serials to 2.
    EXPECT_EQ (busy.loader->getRequestedSerial(), before + 1);
    EXPECT_TRUE (busy.settled());
}

TEST (PlaybackCacheLoader, StopWaitsForTheRunningPageAndCancelsTheRest)
{
    PlaybackPreparationPool pool;
    Gate gate;
    LoadedSource loaded (1, 4 * page, &pool);
    loaded.source.beforeRead = [&gate] (juce::int64 start) { gate.waitOpen (start); };
    loaded.loader->install (loaded.request());
    loaded.loader->start();
    gate.waitForWaiter();

    std::atomic<bool> stopped { false };
    // The stop needs a thread of its own because it blocks until the read ends, and that read ends
    // only when this thread opens the gate further down.
    std::thread stopper ([&] {
        loaded.loader->stop();
        stopped = true;
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (stopped.load()) << "a worker still reads for the loader";

    gate.open();
    stopper.join();

    EXPECT_TRUE (loaded.settled());
    // The first page was already being read when the stop came; the other three are never asked
    // for.
    EXPECT_EQ (loaded.source.reads().size(), 1u);
    EXPECT_FALSE (loaded.cache.isReady (rate, 2, 4 * page, { 0, 1 })) << "the page read under the cancelled request is dropped";
}

TEST (PlaybackCacheLoader, ANewRequestSupersedesTheRunningOne)
{
    PlaybackPreparationPool pool (firstWorkerOnly());
    Gate gate;
    LoadedSource loaded (1, 4 * page, &pool);
    // Only the read of the first page waits, so that the second request is installed while the
    // first is in the middle of a page.
    loaded.source.beforeRead = [&gate] (juce::int64 start) {
        if (start == 0)
            gate.waitOpen (start);
    };
    loaded.loader->install (loaded.request());
    loaded.loader->start();
    gate.waitForWaiter();

    loaded.loader->install (loaded.request ({ { 3 * page, 4 * page } }));
    loaded.loader->start();
    gate.open();

    ASSERT_TRUE (waitUntil ([&] { return loaded.settled(); }));
    EXPECT_EQ (loaded.loader->getCompletedSerial(), 2u);
    EXPECT_TRUE (loaded.loader->didLastPreparationSucceed());
    EXPECT_TRUE (loaded.cache.isReady (rate, 2, 4 * page, { 3 * page, 4 * page }));
    const auto reads = loaded.source.reads();
    // Start 0 belongs to the first request. The second names only page 3, but the page before it
    // is expected to be read as well, hence 2 * page and 3 * page.
    EXPECT_EQ (reads, (std::vector<juce::int64> { 0, 2 * page, 3 * page })) << "the first request stopped after its page";
}

TEST (PlaybackCacheLoader, TwoLongSourcesLoadAPageEachInTurn)
{
    PlaybackPreparationPool pool (firstWorkerOnly());
    std::mutex orderLock;
    std::vector<int> order;

    Gate gate;
    // Holds the single worker until both a and b are queued. Without it, a could read several
    // pages before b had started, and the order would vary.
    LoadedSource blocker (0, page, &pool);
    blocker.source.beforeRead = [&gate] (juce::int64 start) { gate.waitOpen (start); };
    blocker.loader->install (blocker.request());
    blocker.loader->start();
    gate.waitForWaiter();

    LoadedSource a (1, 4 * page, &pool);
    LoadedSource b (2, 4 * page, &pool);
    for (auto* loaded : { &a, &b })
    {
        // The id is copied because the loop variable is gone when the read runs. The lock and the
        // list are captured by reference and are declared before the sources, so they outlive the
        // loaders.
        loaded->source.beforeRead = [&orderLock, &order, id = loaded->source.id] (juce::int64) {
            const std::lock_guard<std::mutex> lock (orderLock);
            order.push_back (id);
        };
        loaded->loader->install (loaded->request());
        loaded->loader->start();
    }

    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return a.settled() && b.settled(); }));

    const std::lock_guard<std::mutex> lock (orderLock);
    // Four pages each, with the worker changing loader after every page.
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 1, 2, 1, 2, 1, 2 }));
    EXPECT_TRUE (a.resident());
    EXPECT_TRUE (b.resident());
}

TEST (PlaybackCacheLoader, FailuresAreLoggedAndTheWorkersGoOn)
{
    ScopedLogCapture log;
    PlaybackPreparationPool pool (firstWorkerOnly());

    LoadedSource failing (1, 2 * page, &pool);
    failing.source.failingPages = { 0 };
    LoadedSource throwing (2, 2 * page, &pool);
    // Throws out of the read function on the worker's thread. The healthy source is started last,
    // so its success shows that the same worker outlived both kinds of failure.
    throwing.source.beforeRead = [] (juce::int64) { throw std::bad_alloc(); };
    LoadedSource healthy (3, 2 * page, &pool);

    for (auto* loaded : { &failing, &throwing, &healthy })
    {
        loaded->loader->install (loaded->request());
        loaded->loader->start();
    }

    ASSERT_TRUE (waitUntil ([&] { return failing.settled() && throwing.settled() && healthy.settled(); }));

    EXPECT_TRUE (failing.loader->isIdleAfterFailure());
    EXPECT_EQ (failing.source.reads().size(), 2u) << "the page after the failed one is still read";
    EXPECT_TRUE (throwing.loader->isIdleAfterFailure());
    EXPECT_TRUE (healthy.loader->didLastPreparationSucceed());
    EXPECT_TRUE (healthy.resident());

    const auto lines = log.lines();
    EXPECT_EQ (lines.indexOf ("ARA playback preparation: std::bad_alloc") >= 0, true) << lines.joinIntoString ("\n");
    int failures = 0;
    for (const auto& line : lines)
        failures += line == "ARA playback sample preparation failed or was invalidated" ? 1 : 0;
    // One line per failed request, not per page: one for the failing source, one for the throwing
    // one and none for the healthy one.
    EXPECT_EQ (failures, 2);
}

TEST (PlaybackPreparationPool, TheLastLoaderJoinsTheProcessPoolsThreadsAndTheNextMakesANewPool)
{
    // A runtime that adds a helper thread of its own with the first thread a program
    // starts (ThreadSanitizer's does) has added it before the count.
    std::thread ([] {}).join();
    const auto withoutPool = countThreads();

    {
        // Held by pointer so that it can be destroyed while the second source lives on.
        auto first = std::make_unique<LoadedSource> (1, page);
        LoadedSource second (2, page);
        // Both loaders share the process's pool, so two sources add four threads, not eight.
        EXPECT_EQ (countThreads(), withoutPool + 4);
        EXPECT_EQ (&first->loader->getPool(), &second.loader->getPool());
        first.reset();
        EXPECT_EQ (countThreads(), withoutPool + 4) << "one loader still holds the pool";
    }

    // The workers have finished when the pool is gone; the system may list them for a
    // moment longer.
    EXPECT_TRUE (waitUntil ([&] { return countThreads() == withoutPool; })) << countThreads() << " threads";

    // The count alone would not show that the new threads work, so this source also loads its
    // page.
    LoadedSource again (3, page);
    EXPECT_EQ (countThreads(), withoutPool + 4);
    again.loader->install (again.request());
    again.loader->start();
    ASSERT_TRUE (waitUntil ([&] { return again.settled(); }));
    EXPECT_TRUE (again.resident());
}
