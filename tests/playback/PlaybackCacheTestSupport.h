#pragma once

#include "playback/PlaybackSampleCache.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace lyrax::test
{
/** The value a test source holds at a sample: never 0, exact in float (below 2^24), and
    distinct for every index below 2^18, channel 0 or 1, content version 0...7 and source
    0...3. */
inline float encodedSample (int source, int channel, juce::int64 index, int version)
{
    const auto code = 1 + (index & 0x3ffff) + (static_cast<juce::int64> (version & 7) << 18)
                      + (static_cast<juce::int64> (channel & 1) << 21) + (static_cast<juce::int64> (source & 3) << 22);
    return static_cast<float> (code);
}

/** Samples a fake host hands out, generated on demand, with a content version that tests
    raise to change them, and faults to inject. Reads count per page start. Any thread. */
class TestSampleSource
{
public:
    TestSampleSource (int sourceId, int channels, juce::int64 length)
        : id (sourceId),
          numChannels (channels),
          lengthInSamples (length)
    {
    }

    float sampleAt (int channel, juce::int64 index) const { return encodedSample (id, channel, index, version.load()); }

    /** The read function a fill request carries. */
    lyrax::ara::PlaybackSampleCache::ReadFunction readFunction()
    {
        return [this] (juce::AudioBuffer<float>& buffer, juce::int64 start, int count) { return read (buffer, start, count); };
    }

    bool read (juce::AudioBuffer<float>& buffer, juce::int64 start, int count)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            readStarts.push_back (start);
        }

        if (beforeRead)
            beforeRead (start);

        if (failingPages.count (start >> lyrax::ara::PlaybackSampleCache::pageShift) > 0 || failAll.load())
            return false;

        const auto currentVersion = version.load();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* out = buffer.getWritePointer (channel);
            for (int i = 0; i < count; ++i)
                out[i] = encodedSample (id, channel, start + i, currentVersion);
        }

        return true;
    }

    std::vector<juce::int64> reads() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return readStarts;
    }

    const int id;
    const int numChannels;
    const juce::int64 lengthInSamples;
    std::atomic<int> version { 0 };
    std::atomic<bool> failAll { false };
    std::set<juce::int64> failingPages;           // set before reads start
    std::function<void (juce::int64)> beforeRead; // set before reads start

private:
    mutable std::mutex mutex;
    std::vector<juce::int64> readStarts;
};

/** Polls the condition every millisecond for up to ten seconds; returns whether it held. */
template <typename Condition>
bool waitUntil (Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace lyrax::test
