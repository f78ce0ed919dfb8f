/*
 * Supplies the waveform tests with audio computed on demand. Each read of a MemoryReader notes its
 * start position in a shared ReadLog and then asks that log whether to fail, so a test that keeps
 * the log can steer and inspect reads after giving the reader away. ReadLog guards its state with
 * one mutex, taken anew in each call. With the worker thread stopped, runSlices does the source's
 * work on the calling thread.
 */
#include "tests/views/WaveformTestSupport.h"

#include <algorithm>
#include <cmath>

namespace lyrax::waveform::test
{
void ReadLog::record (juce::int64 position)
{
    const std::lock_guard<std::mutex> guard (lock);
    read.push_back (position);
}

std::vector<juce::int64> ReadLog::positions() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return read;
}

int ReadLog::count() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (read.size());
}

void ReadLog::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    read.clear();
}

void ReadLog::failAt (juce::int64 position)
{
    const std::lock_guard<std::mutex> guard (lock);
    failing.insert (position);
}

void ReadLog::failAll (bool fail)
{
    const std::lock_guard<std::mutex> guard (lock);
    failingAll = fail;
}

void ReadLog::heal()
{
    const std::lock_guard<std::mutex> guard (lock);
    failing.clear();
    failingAll = false;
}

bool ReadLog::shouldFail (juce::int64 position) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return failingAll || failing.count (position) != 0;
}

MemoryReader::MemoryReader (double rate, int channels, juce::int64 length, Generator generator, std::shared_ptr<ReadLog> readLog)
    : juce::AudioFormatReader (nullptr, "Test memory"),
      generate (std::move (generator)),
      log (std::move (readLog))
{
    sampleRate = rate;
    numChannels = static_cast<unsigned int> (channels);
    lengthInSamples = length;
    bitsPerSample = 32;
    // Tells JUCE that the int buffers carry float bits, which is what readSamples writes through
    // its cast.
    usesFloatingPointData = true;
}

bool MemoryReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    if (log != nullptr)
    {
        // Recorded before the failure check, so count() includes failed reads. Only the exact
        // start position is matched: a read that merely passes over a failing position succeeds.
        log->record (startSampleInFile);
        if (log->shouldFail (startSampleInFile))
            return false;
    }

    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        if (destSamples[ch] == nullptr)
            continue;
        auto* out = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = startSampleInFile + i;
            // With a length of 1000, a read of 8 samples from 996 gives four generated samples,
            // then four zeros.
            out[i] = sample < lengthInSamples ? generate (ch, sample) : 0.0f;
        }
    }
    return true;
}

MemoryReader::Generator sine (double sampleRate, double frequency, float amplitude)
{
    return [=] (int channel, juce::int64 sample) {
        const auto v = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (sample) / sampleRate));
        return channel == 1 ? -v : v;
    };
}

std::shared_ptr<Worker> makeStoppedWorker()
{
    auto worker = std::make_shared<Worker>();
    worker->stopThread (-1);
    return worker;
}

int runSlices (Source& source, int limit)
{
    int reads = 0;
    while (reads < limit && source.useTimeSlice() == 1)
        ++reads;
    return reads;
}
} // namespace lyrax::waveform::test
