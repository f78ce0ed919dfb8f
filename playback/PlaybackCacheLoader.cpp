/*
 * Hands a cache's fill requests to the pool's workers and cancels them by advancing a serial
 * number. A request passes from install through start into the pool's queue, and its worker
 * compares its serial with requestedSerial to learn whether it has been superseded.
 */
#include "playback/PlaybackCacheLoader.h"

#include <algorithm>

namespace lyrax::ara
{
PlaybackCacheLoader::PlaybackCacheLoader (PlaybackSampleCache& cacheToFill)
    : processPool (std::in_place),
      pool (&processPool->get()),
      cache (&cacheToFill)
{
}

PlaybackCacheLoader::PlaybackCacheLoader (PlaybackSampleCache& cacheToFill, PlaybackPreparationPool& poolToUse)
    : pool (&poolToUse),
      cache (&cacheToFill)
{
}

PlaybackCacheLoader::~PlaybackCacheLoader()
{
    stop();
}

void PlaybackCacheLoader::install (Request request)
{
    const std::lock_guard<std::mutex> poolLock (pool->mutex);

    {
        // A worker rechecks the serial under this mutex just before publishing, so once the serial
        // has moved, an older request can't publish any more.
        const std::lock_guard<std::mutex> stateLock (cache->getStateMutex());
        request.serial = requestedSerial.fetch_add (1) + 1;
    }

    pending = std::move (request);
}

void PlaybackCacheLoader::start()
{
    bool noWorkers = false;

    {
        const std::lock_guard<std::mutex> lock (pool->mutex);

        if (! pending.has_value())
            return;

        stopping = false;
        allowedSerial = requestedSerial.load();

        if (pool->startedWorkers > 0)
        {
            // If a worker is running a turn for this loader, nothing is queued here: the end of
            // processTurn queues it, using the allowedSerial set above.
            if (! queued && ! running && pending->serial <= requestedSerial.load())
            {
                pool->queue.push_back (this);
                queued = true;
                pool->workAvailable.notify_one();
            }
        }
        else
        {
            // Completed is set equal to requested, so the request reads as ended and failed, not
            // as still in flight.
            pending.reset();
            lastPreparationSucceeded.store (false);
            completedSerial.store (requestedSerial.load());
            noWorkers = true;
        }
    }

    if (noWorkers)
        juce::Logger::writeToLog ("Could not start ARA playback preparation workers");
}

void PlaybackCacheLoader::stop()
{
    std::unique_lock<std::mutex> lock (pool->mutex);
    stopping = true;

    {
        const std::lock_guard<std::mutex> stateLock (cache->getStateMutex());
        requestedSerial.fetch_add (1);
    }

    pending.reset();
    pool->queue.erase (std::remove (pool->queue.begin(), pool->queue.end(), this), pool->queue.end());
    queued = false;

    // The wait releases the pool's mutex, which the worker needs to finish its turn and clear
    // running.
    pool->loaderIdle.wait (lock, [this] { return ! running; });

    lastPreparationSucceeded.store (false);
    completedSerial.store (requestedSerial.load());
}

bool PlaybackCacheLoader::isIdleAfterFailure() const noexcept
{
    return completedSerial.load() == requestedSerial.load() && ! lastPreparationSucceeded.load();
}
} // namespace lyrax::ara
