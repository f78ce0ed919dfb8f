/*
 * Runs the worker loop that shares four threads among the cache loaders. A worker pops a loader
 * under the mutex, takes its request out, has the cache fill one page with the mutex released,
 * then locks again to put back an unfinished request and requeue the loader. The loader's running
 * flag spans the unlocked part, so stop can wait for it on loaderIdle.
 */
#include "playback/PlaybackPreparationPool.h"

#include "playback/PlaybackCacheLoader.h"

namespace lyrax::ara
{
class PlaybackPreparationPool::Worker : public juce::Thread
{
public:
    explicit Worker (PlaybackPreparationPool& poolToServe)
        : juce::Thread ("Lyrax playback sample preparation"),
          pool (poolToServe)
    {
    }

    void run() override { pool.run(); }

private:
    PlaybackPreparationPool& pool;
};

PlaybackPreparationPool::PlaybackPreparationPool()
    : PlaybackPreparationPool ([] (juce::Thread& thread) { return thread.startThread (juce::Thread::Priority::normal); })
{
}

PlaybackPreparationPool::PlaybackPreparationPool (const WorkerStarter& starter)
{
    for (auto& worker : workers)
        worker = std::make_unique<Worker> (*this);

    for (auto& worker : workers)
    {
        if (starter (*worker))
        {
            // Workers started earlier in this loop may already be using the pool, so the count
            // changes under the mutex.
            const std::lock_guard<std::mutex> lock (mutex);
            ++startedWorkers;
        }
    }
}

PlaybackPreparationPool::~PlaybackPreparationPool()
{
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between testing
        // its condition and falling asleep.
        const std::lock_guard<std::mutex> lock (mutex);
        shuttingDown = true;
    }

    workAvailable.notify_all();

    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
}

int PlaybackPreparationPool::getStartedWorkers() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return startedWorkers;
}

void PlaybackPreparationPool::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        workAvailable.wait (lock, [this] { return shuttingDown || ! queue.empty(); });

        // A queue left at shut-down is abandoned: its loaders were stopped before.
        if (shuttingDown)
            return;

        auto* loader = queue.front();
        queue.pop_front();
        loader->queued = false;

        // A request installed after the last start has a serial above allowedSerial, so it stays
        // pending until start is called again.
        if (! loader->pending.has_value() || loader->pending->serial > loader->allowedSerial)
            continue;

        processTurn (lock, *loader);
    }
}

void PlaybackPreparationPool::processTurn (std::unique_lock<std::mutex>& lock, PlaybackCacheLoader& loader)
{
    // Moving the request out leaves the pending slot free, so install can place a newer one while
    // this page is being read.
    auto request = std::move (*loader.pending);
    loader.pending.reset();
    loader.running = true;
    lock.unlock();

    auto& cache = *loader.cache;
    const auto serial = request.serial;
    const auto isCurrent = [&loader, serial] { return loader.requestedSerial.load() == serial; };

    bool succeeded = false;

    try
    {
        const std::lock_guard<std::mutex> prepareLock (cache.getPrepareMutex());
        succeeded = cache.prepare (request.sampleRate,
                                   request.numChannels,
                                   request.lengthInSamples,
                                   request.sampleRanges,
                                   request.generation,
                                   request.read,
                                   isCurrent,
                                   request.preparation,
                                   1);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("ARA playback preparation: " + juce::String (e.what()));
        // Without this the request would count as unfinished and be queued again after the
        // exception.
        request.preparation.finished = true;
        succeeded = false;
    }

    const bool finished = request.preparation.finished;

    if (finished && isCurrent())
    {
        if (! succeeded)
            juce::Logger::writeToLog ("ARA playback sample preparation failed or was invalidated");

        // The result is stored before the serial, so a thread that sees this serial as completed
        // also finds its result.
        loader.lastPreparationSucceeded.store (succeeded);
        loader.completedSerial.store (serial);
    }

    lock.lock();

    // A newer pending request wins: the old one is put back only if the slot is still empty and
    // its serial still current.
    if (! finished && ! loader.stopping && isCurrent() && ! loader.pending.has_value())
        loader.pending = std::move (request);

    loader.running = false;

    // This also queues a newer request whose start call came during the turn and found running
    // set.
    if (! loader.stopping && ! loader.queued && loader.pending.has_value() && loader.pending->serial <= loader.allowedSerial)
    {
        queue.push_back (&loader);
        loader.queued = true;
        workAvailable.notify_one();
    }

    // Loaders share this condition, so all waiters wake and each tests its own running flag.
    loaderIdle.notify_all();
}
} // namespace lyrax::ara
