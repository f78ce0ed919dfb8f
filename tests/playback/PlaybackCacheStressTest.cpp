/*
 * Puts the sample caches under load from several threads at once and checks that readers get
 * nothing but silence or samples the source really held. One thread copies random ranges through
 * readers, one waits for ranges to become ready, and the test's own thread restages, invalidates
 * and empties the caches in random order. The check rests on the sample encoding, which packs
 * source, channel, index and version into each value, so that a sample from the wrong place is
 * recognised. The seeds are fixed, but the interleaving of the threads differs from run to run.
 */
#include "playback/CachedPlaybackReader.h"
#include "playback/PlaybackCacheLoader.h"
#include "tests/playback/PlaybackCacheTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using lyrax::ara::CachedPlaybackReader;
using lyrax::ara::PlaybackCacheLoader;
using lyrax::ara::PlaybackSampleCache;
using namespace lyrax::test;

namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 page = PlaybackSampleCache::pageSize;
constexpr int maxVersion = 7; // the encoding keeps three bits of version

/** Whether the value is 0 or what the source held at (channel, index) in some version. */
bool isPlausible (float value, int source, int channel, juce::int64 index)
{
    // Silence is accepted anywhere, as a page may not be loaded. It cannot hide a real sample,
    // since the encoding never yields 0.
    if (value == 0.0f)
        return true;
    // Tries all versions because the content may change during a read. For source 1, channel 1,
    // index 5 and version 2 the value is 6 + 524288 + 2097152 + 4194304 = 6815750, which a float
    // holds exactly, so == is enough.
    for (int version = 0; version <= maxVersion; ++version)
        if (value == encodedSample (source, channel, index, version))
            return true;
    return false;
}

struct StressedSource
{
    StressedSource (int id, juce::int64 length)
        : source (id, 2, length)
    {}

    void stage (std::mt19937& random)
    {
        PlaybackCacheLoader::Request request;
        request.sampleRate = rate;
        request.numChannels = 2;
        request.lengthInSamples = source.lengthInSamples;
        // Positions reach a page beyond either end, so ranges may lie partly or wholly outside the
        // source, overlap or, when both draws agree, be empty.
        std::uniform_int_distribution<juce::int64> position (-page, source.lengthInSamples + page);
        for (int i = 0; i < 2; ++i)
        {
            const auto a = position (random);
            const auto b = position (random);
            request.sampleRanges.push_back ({ std::min (a, b), std::max (a, b) });
        }
        request.read = source.readFunction();
        // Read at staging time, so a caller that wants to invalidate the old content has to bump
        // the generation before it calls stage.
        request.generation = cache.getGeneration();
        loader.install (std::move (request));
        loader.start();
    }

    TestSampleSource source;
    PlaybackSampleCache cache;
    // Declared last and so destroyed first, while the source and the cache it works on still
    // exist.
    PlaybackCacheLoader loader { cache };
};
} // namespace

TEST (PlaybackCacheStress, ReadersSeeOnlyPublishedSamplesWhileTheMessageThreadReshapesTheCaches)
{
    // The encoding has two bits for the source, so ids 0...3 are as many as it can tell apart.
    constexpr int numSources = 4;
    std::vector<std::unique_ptr<StressedSource>> sources;
    for (int id = 0; id < numSources; ++id)
        sources.push_back (std::make_unique<StressedSource> (id, 3 * page + 1000 * id));

    std::atomic<bool> running { true };
    std::atomic<long long> checkedSamples { 0 };
    std::atomic<int> implausible { 0 };

    // The audio thread: pins scopes and copies random ranges through readers.
    std::thread audio ([&] {
        std::mt19937 random (1);
        std::vector<std::unique_ptr<CachedPlaybackReader>> readers;
        for (auto& s : sources)
            readers.push_back (std::make_unique<CachedPlaybackReader> (s->cache, rate, 2, s->source.lengthInSamples));
        juce::AudioBuffer<float> out (2, 2048);

        while (running.load())
        {
            const auto which = static_cast<size_t> (random() % numSources);
            auto& reader = *readers[which];
            // Runs from half a page before the source to three and a half pages in. The conversion
            // to a signed type comes before the subtraction, which would otherwise wrap.
            const auto start = static_cast<juce::int64> (random() % static_cast<unsigned> (4 * page)) - page / 2;
            const auto n = 1 + static_cast<int> (random() % 2048);

            reader.holdScope();
            // JUCE readers take int pointers even for floating-point data; the buffer is filled
            // with floats all the same.
            reader.readSamples (reinterpret_cast<int* const*> (out.getArrayOfWritePointers()), 2, 0, start, n);
            reader.releaseHeldScope();

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    if (! isPlausible (out.getSample (channel, i), static_cast<int> (which), channel, start + i))
                        ++implausible;
            checkedSamples += n;
        }
    });

    // The offline render thread: waits for ranges as the offline renderer does.
    std::atomic<int> waits { 0 };
    std::thread offline ([&] {
        std::mt19937 random (2);
        while (running.load())
        {
            auto& s = *sources[random() % numSources];
            const auto start = static_cast<juce::int64> (random() % static_cast<unsigned> (3 * page));
            const juce::Range<long long> range { start, start + 4096 };
            // The serials end the wait when the range was never staged or its pages were dropped;
            // readiness alone might never come. This loop does not look at running, so the join
            // below relies on requests completing.
            while (! s.cache.isReady (rate, 2, s.source.lengthInSamples, range)
                   && s.loader.getCompletedSerial() < s.loader.getRequestedSerial())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ++waits;
        }
    });

    // The message thread: restages moving regions, changes samples and generations,
    // empties caches, and makes and destroys other sources meanwhile.
    std::mt19937 random (3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    int step = 0;
    // Goes on until the time is up and 40 steps are done, so that a slow machine still makes a
    // fair number of changes.
    for (; std::chrono::steady_clock::now() < deadline || step < 40; ++step)
    {
        auto& s = *sources[random() % numSources];
        switch (random() % 6)
        {
            case 0:
                s.stage (random);
                break;
            case 1:
                s.cache.bumpGeneration();
                s.stage (random);
                break;
            case 2:
                // Only this thread writes the version, so a separate load and store suffice. It
                // wraps from 7 to 0, and it changes before the bump so that the new generation
                // stands for the new content.
                s.source.version = (s.source.version.load() + 1) % (maxVersion + 1);
                s.cache.bumpGeneration();
                s.stage (random);
                break;
            case 3:
                // Stopping first keeps a page of the old request from arriving after the cache was
                // emptied.
                s.loader.stop();
                s.cache.empty();
                s.stage (random);
                break;
            case 4:
            {
                // Destroyed 0 to 2 ms after staging, so its loader may be queued, reading or
                // finished by then. Id 4 encodes like id 0, which does not matter because no
                // reader looks at this cache.
                StressedSource passing (numSources, 2 * page);
                passing.stage (random);
                std::this_thread::sleep_for (std::chrono::milliseconds (random() % 3));
                break;
            }
            default:
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                break;
        }
    }

    running = false;
    audio.join();
    offline.join();

    EXPECT_EQ (implausible.load(), 0);
    // Without this and the next check, the test could pass with threads that never did any work.
    EXPECT_GT (checkedSamples.load(), 0);
    EXPECT_GT (waits.load(), 0);

    // Settled at the end: a final staging of every source completes.
    for (auto& s : sources)
        s->stage (random);
    for (auto& s : sources)
        EXPECT_TRUE (waitUntil ([&] { return s->loader.getCompletedSerial() == s->loader.getRequestedSerial(); }));
}
