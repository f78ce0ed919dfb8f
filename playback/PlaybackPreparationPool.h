#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lyrax::ara
{
class PlaybackCacheLoader;

/** The process's threads that fill the ARA audio sources' playback sample caches: four
    workers take cache loaders from a first-in, first-out queue, advance a loader's
    request by one page, and put the loader back at the end of the queue, so that every
    source makes progress while a long one loads. Workers sleep on a condition variable
    when there is no work.

    One pool per process while any audio source exists: each PlaybackCacheLoader holds it
    through a juce::SharedResourcePointer, so the first loader creates it with its
    threads and the last one destroys it, joining them.

    `mutex` guards the queue, the flags and every loader's non-atomic fields; a loader's
    serials also change under its cache's state mutex, which is taken after this one. A
    worker holds a cache's prepare mutex without this one and never takes this one while
    holding it. Everything two threads touch is guarded or atomic (ThreadSanitizer clean).
*/
class PlaybackPreparationPool
{
public:
    static constexpr int numWorkers = 4;

    /** Starts a worker thread; returns whether it runs. */
    using WorkerStarter = std::function<bool (juce::Thread&)>;

    /** Makes the four workers and starts each at normal priority. */
    PlaybackPreparationPool();

    /** Makes the four workers and starts each through the starter (a pool whose workers
        cannot start drops the requests given to it, as failed). */
    explicit PlaybackPreparationPool (const WorkerStarter& starter);

    /** Sets the shut-down flag, wakes every worker and waits for each thread to end. Every
        loader must have been stopped (destroyed) before. */
    ~PlaybackPreparationPool();

    int getStartedWorkers() const;

private:
    friend class PlaybackCacheLoader;
    class Worker;

    void run();
    void processTurn (std::unique_lock<std::mutex>& lock, PlaybackCacheLoader& loader);

    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable loaderIdle;
    std::deque<PlaybackCacheLoader*> queue;
    bool shuttingDown = false;
    std::array<std::unique_ptr<Worker>, numWorkers> workers;
    int startedWorkers = 0;

    JUCE_DECLARE_NON_COPYABLE (PlaybackPreparationPool)
};
} // namespace lyrax::ara
