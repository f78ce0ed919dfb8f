// The ARA playback sample cache: its read path on the audio thread and its filling by the
// preparation pool from an in-memory host.
//
// Reads: 16 resident stereo sources of one minute at 48 kHz, read in blocks of 128
// frames on one thread (each source pinned once a block through its reader's held
// scope, as playback does) while the pool keeps re-reading and publishing their pages.
// Targets: all 16 reads of a block within 10 us median and 50 us at the 99.9th
// percentile; no allocation, free or lock on the reading thread; pin retries reported.
//
// Filling: a 10-minute stereo 48 kHz source resident within 150 ms; 16 three-minute
// sources staged at once all resident within 0.5 s, each with its first page within 20 ms.

#include "bench/support/AllocationCounter.h"
#include "playback/CachedPlaybackReader.h"
#include "playback/PlaybackCacheLoader.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using lyrax::ara::CachedPlaybackReader;
using lyrax::ara::PlaybackCacheLoader;
using lyrax::ara::PlaybackSampleCache;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int blockSize = 128;

double millisSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** CPU time of the whole process so far (every thread), in milliseconds: on a loaded
    machine it tells the work from the waiting for a core. */
double processCpuMillis()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto toMillis = [] (const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return toMillis (usage.ru_utime) + toMillis (usage.ru_stime);
}

/** What an in-memory host holds: one buffer that every source of a run reads. */
std::shared_ptr<juce::AudioBuffer<float>> makeHostSamples (juce::int64 length)
{
    auto samples = std::make_shared<juce::AudioBuffer<float>> (channels, static_cast<int> (length));
    juce::Random random (1);
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* data = samples->getWritePointer (channel);
        for (juce::int64 i = 0; i < length; ++i)
            data[i] = random.nextFloat() - 0.5f;
    }
    return samples;
}

/** One audio source's cache and loader over the host's samples. */
struct Source
{
    Source (std::shared_ptr<juce::AudioBuffer<float>> hostSamples)
        : host (std::move (hostSamples)),
          reader (cache, sampleRate, channels, host->getNumSamples())
    {
    }

    void stage()
    {
        PlaybackCacheLoader::Request request;
        request.sampleRate = sampleRate;
        request.numChannels = channels;
        request.lengthInSamples = host->getNumSamples();
        request.sampleRanges = { { 0, host->getNumSamples() } };
        request.generation = cache.getGeneration();
        request.read = [this] (juce::AudioBuffer<float>& page, juce::int64 start, int count) {
            for (int channel = 0; channel < channels; ++channel)
                std::copy_n (host->getReadPointer (channel, static_cast<int> (start)), count, page.getWritePointer (channel));
            if (start == 0)
                firstPageRead = Clock::now();
            return true;
        };
        loader.install (std::move (request));
        loader.start();
    }

    bool settled() const { return loader.getCompletedSerial() == loader.getRequestedSerial(); }
    bool resident() const
    {
        return cache.isReady (sampleRate, channels, host->getNumSamples(), { 0, host->getNumSamples() });
    }

    std::shared_ptr<juce::AudioBuffer<float>> host;
    PlaybackSampleCache cache;
    PlaybackCacheLoader loader { cache };
    CachedPlaybackReader reader;
    Clock::time_point firstPageRead;
};

void waitUntilSettled (const std::vector<std::unique_ptr<Source>>& sources)
{
    while (! std::all_of (sources.begin(), sources.end(), [] (const auto& s) { return s->settled(); }))
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void benchReads()
{
    constexpr int numSources = 16;
    constexpr double seconds = 60.0;
    constexpr int numBlocks = 200000;
    const auto length = static_cast<juce::int64> (seconds * sampleRate);
    const auto host = makeHostSamples (length);

    std::vector<std::unique_ptr<Source>> sources;
    for (int i = 0; i < numSources; ++i)
        sources.push_back (std::make_unique<Source> (host));
    for (auto& source : sources)
        source->stage();
    waitUntilSettled (sources);

    // The workers keep publishing: every source's pages go stale and are confirmed again.
    std::atomic<bool> reading { true };
    std::atomic<int> republished { 0 };
    std::thread publisher ([&] {
        while (reading.load())
        {
            for (auto& source : sources)
            {
                source->cache.bumpGeneration();
                source->stage();
            }
            waitUntilSettled (sources);
            ++republished;
        }
    });

    std::vector<double> costs;
    costs.reserve (numBlocks);
    juce::AudioBuffer<float> out (channels, blockSize);
    auto* const* dest = reinterpret_cast<int* const*> (out.getArrayOfWritePointers());
    long long retries = 0;
    bool complete = true;
    bool realTime = false;
    lyrax::bench::AllocationCounter::Counts counts;

    std::thread audio ([&] {
        sched_param priority {};
        priority.sched_priority = sched_get_priority_max (SCHED_FIFO) - 1;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;

        lyrax::bench::AllocationCounter::arm();
        juce::int64 position = 0;
        for (int block = 0; block < numBlocks; ++block)
        {
            const auto start = Clock::now();
            for (auto& source : sources)
            {
                int pinRetries = 0;
                source->reader.holdScope (&pinRetries);
                complete = source->reader.readSamples (dest, channels, 0, position, blockSize) && complete;
                source->reader.releaseHeldScope();
                retries += pinRetries;
            }
            costs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
            position = (position + blockSize) % (length - blockSize);
        }
        lyrax::bench::AllocationCounter::disarm();
        counts = lyrax::bench::AllocationCounter::counts();
    });
    audio.join();
    reading = false;
    publisher.join();

    std::sort (costs.begin(), costs.end());
    std::printf ("reads: %d stereo sources of %.0f s, %d blocks of %d frames%s\n", numSources, seconds, numBlocks, blockSize,
                 realTime ? "" : " [not at real-time priority]");
    std::printf ("  16 reads of a block, us: median %.2f (target 10), 99.9th percentile %.2f (target 50), worst %.2f\n",
                 costs[costs.size() / 2], costs[costs.size() * 999 / 1000], costs.back());
    std::printf ("  while the pool republished every page %d times; pin retries %lld; every read complete: %s\n",
                 republished.load(), retries, complete ? "yes" : "no");
    std::printf ("  on the reading thread: %lld allocations, %lld frees, %lld mutex locks (target 0 each)\n",
                 static_cast<long long> (counts.allocations), static_cast<long long> (counts.frees),
                 static_cast<long long> (counts.lockCalls));
}

void benchLongSource()
{
    const auto length = static_cast<juce::int64> (600.0 * sampleRate);
    std::vector<std::unique_ptr<Source>> sources;
    sources.push_back (std::make_unique<Source> (makeHostSamples (length)));

    const auto cpuStart = processCpuMillis();
    const auto start = Clock::now();
    sources.front()->stage();
    waitUntilSettled (sources);
    const auto millis = millisSince (start);
    const auto cpu = processCpuMillis() - cpuStart;

    std::printf ("a 10-minute stereo source resident in %.1f ms (target 150), %.1f ms of CPU time%s\n", millis, cpu,
                 sources.front()->resident() ? "" : " [NOT resident]");

    // Fresh memory costs the first touch of every memory page, which some virtual machines
    // make far dearer than the copy; loaded again after emptying, the allocator hands the
    // same memory back and the figure shows the filling itself.
    sources.front()->loader.stop();
    sources.front()->cache.empty();
    const auto againCpuStart = processCpuMillis();
    const auto againStart = Clock::now();
    sources.front()->stage();
    waitUntilSettled (sources);
    std::printf ("  again after emptying the cache: %.1f ms, %.1f ms of CPU time%s\n", millisSince (againStart),
                 processCpuMillis() - againCpuStart, sources.front()->resident() ? "" : " [NOT resident]");
}

void benchManySources()
{
    constexpr int numSources = 16;
    const auto length = static_cast<juce::int64> (180.0 * sampleRate);
    const auto host = makeHostSamples (length);
    std::vector<std::unique_ptr<Source>> sources;
    for (int i = 0; i < numSources; ++i)
        sources.push_back (std::make_unique<Source> (host));

    const auto cpuStart = processCpuMillis();
    const auto start = Clock::now();
    for (auto& source : sources)
        source->stage();
    waitUntilSettled (sources);
    const auto millis = millisSince (start);
    const auto cpu = processCpuMillis() - cpuStart;

    double worstFirstPage = 0.0;
    bool allResident = true;
    for (auto& source : sources)
    {
        worstFirstPage = std::max (worstFirstPage, std::chrono::duration<double, std::milli> (source->firstPageRead - start).count());
        allResident = allResident && source->resident();
    }

    std::printf ("16 three-minute stereo sources staged at once: all resident in %.1f ms (target 500), %.1f ms of CPU time, "
                 "the latest first page after %.1f ms (target 20)%s\n",
                 millis, cpu, worstFirstPage, allResident ? "" : " [NOT all resident]");
}
} // namespace

int main()
{
    std::printf ("ARA playback sample cache, %u hardware threads\n", std::thread::hardware_concurrency());
    benchLongSource();
    benchManySources();
    benchReads();
    return 0;
}
