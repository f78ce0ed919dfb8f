#pragma once

#include "playback/PlaybackPreparationPool.h"
#include "playback/PlaybackSampleCache.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace lyrax::ara
{
/** Feeds one audio source's PlaybackSampleCache through the preparation pool: holds at
    most one pending fill request and the serial numbers by which the source, the offline
    renderer and the workers agree on which request is current.

    A request is installed (pending, serial N), allowed to run by start, processed one
    page per worker turn and requeued at the back after each turn, until it finishes
    (completedSerial = N) or is superseded by a newer install or a stop, which advance
    requestedSerial and make the old request stop at its next check.

    install, start and stop run on the message thread; any thread may read the three
    atomics. Non-atomic fields change only under the pool's mutex; requestedSerial also
    changes only under the cache's state mutex. Owned by the audio source, declared after
    its cache; destroying it stops it first.
*/
class PlaybackCacheLoader
{
public:
    /** One fill request; moved between the loader and a worker, never shared. */
    struct Request
    {
        double sampleRate = 0.0;
        int numChannels = 0;
        juce::int64 lengthInSamples = 0;
        std::vector<juce::Range<long long>> sampleRanges;
        PlaybackSampleCache::ReadFunction read;
        std::uint64_t generation = 0;
        std::uint64_t serial = 0;
        PlaybackSampleCache::Preparation preparation;
    };

    /** Bound to the process's pool, which is made (with its threads) when none exists. */
    explicit PlaybackCacheLoader (PlaybackSampleCache& cache);

    /** Bound to a given pool, which must outlive the loader. */
    PlaybackCacheLoader (PlaybackSampleCache& cache, PlaybackPreparationPool& pool);

    /** Stops, then lets go of the pool (the last loader destroys the process's pool). */
    ~PlaybackCacheLoader();

    /** Gives the request the next serial and makes it the pending one, replacing any
        other; does not queue it. */
    void install (Request request);

    /** Allows the pending request to run and queues the loader; nothing without one.
        With no worker running, the request is dropped as failed and logged. */
    void start();

    /** Cancels the pending and the running request; returns when no worker uses the
        loader any more (at most one page read later). */
    void stop();

    std::uint64_t getRequestedSerial() const noexcept { return requestedSerial.load(); }
    std::uint64_t getCompletedSerial() const noexcept { return completedSerial.load(); }
    bool didLastPreparationSucceed() const noexcept { return lastPreparationSucceeded.load(); }

    /** Nothing in flight and the last request failed: staging should try again. */
    bool isIdleAfterFailure() const noexcept;

    PlaybackPreparationPool& getPool() const noexcept { return *pool; }

private:
    friend class PlaybackPreparationPool;

    std::optional<juce::SharedResourcePointer<PlaybackPreparationPool>> processPool;
    PlaybackPreparationPool* pool;
    PlaybackSampleCache* cache;
    std::optional<Request> pending;
    std::uint64_t allowedSerial = 0;
    bool queued = false;
    bool running = false;
    bool stopping = false;
    std::atomic<std::uint64_t> requestedSerial { 0 };
    std::atomic<std::uint64_t> completedSerial { 0 };
    std::atomic<bool> lastPreparationSucceeded { true };

    JUCE_DECLARE_NON_COPYABLE (PlaybackCacheLoader)
};
} // namespace lyrax::ara
