#pragma once

// Shared ground of the waveform tests: a clock the test sets, an in-memory reader with
// injectable failures, and a worker whose thread is stopped (so that the test runs the
// slices).

#include "views/waveform/Clock.h"
#include "views/waveform/Source.h"
#include "views/waveform/Worker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace lyrax::waveform::test
{
/** A clock that moves only when the test moves it. Any thread may read it. */
class TestClock : public Clock
{
public:
    double getMillisecondCounterHiRes() const override { return hiRes.load(); }
    juce::uint32 getMillisecondCounter() const override { return plain.load(); }

    void advance (double milliseconds)
    {
        hiRes.store (hiRes.load() + milliseconds);
        plain.store (plain.load() + static_cast<juce::uint32> (milliseconds));
    }

private:
    std::atomic<double> hiRes { 100000.0 };
    std::atomic<juce::uint32> plain { 100000 };
};

/** What the test sees of a MemoryReader after the source took it: the positions read,
    and the positions whose reads fail. Thread-safe. */
class ReadLog
{
public:
    void record (juce::int64 position);
    std::vector<juce::int64> positions() const;
    int count() const;
    void clear();

    /** Reads starting at this position fail (all reads when failAll is set). */
    void failAt (juce::int64 position);
    void failAll (bool fail);
    void heal();
    bool shouldFail (juce::int64 position) const;

private:
    mutable std::mutex lock;
    std::vector<juce::int64> read;
    std::set<juce::int64> failing;
    bool failingAll = false;
};

/** A reader over samples made by a function of (channel, sample). */
class MemoryReader : public juce::AudioFormatReader
{
public:
    using Generator = std::function<float (int channel, juce::int64 sample)>;

    MemoryReader (double sampleRate, int channels, juce::int64 length, Generator generator, std::shared_ptr<ReadLog> log = nullptr);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

private:
    Generator generate;
    std::shared_ptr<ReadLog> log;
};

/** A sine of the frequency at full scale times amplitude; channel 1 is inverted. */
MemoryReader::Generator sine (double sampleRate, double frequency, float amplitude = 1.0f);

/** A worker whose thread is stopped, so that the test runs the slices itself. */
std::shared_ptr<Worker> makeStoppedWorker();

/** Calls useTimeSlice until a slice does no work (returns more than 1) or the limit is
    reached; returns the number of slices that read. */
int runSlices (Source& source, int limit = 100000);
} // namespace lyrax::waveform::test
