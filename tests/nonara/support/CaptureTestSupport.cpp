/*
 * Gives capture tests audio that can be checked frame by frame, and an output stream that stalls,
 * fails or loses bytes on demand. Written bytes first pass the gate of a StreamControl, then its
 * two byte limits, and only then reach the file. The test shares that StreamControl and works the
 * gate from its own thread under the mutex.
 */
#include "tests/nonara/support/CaptureTestSupport.h"

#include <algorithm>
#include <cmath>

namespace lyrax::test
{
int64_t IndexedAudio::decode (float l, float r)
{
    if (l == 0.0f && r == 0.0f)
        return -1;
    // Rounding absorbs the 16-bit error, which is far below one step of 1/2000. Frame 2001 is
    // stored as -0.4995 on both sides, so low and high are 1 and the result is 1 + 1 * 2000 =
    // 2001.
    const auto low = (int64_t) std::lround ((l + 0.5f) * kSteps);
    const auto high = (int64_t) std::lround ((r + 0.5f) * kSteps);
    return low + high * kSteps;
}

void IndexedAudio::fill (juce::AudioBuffer<float>& block, int64_t firstFrame)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        block.setSample (0, i, left (firstFrame + i));
        block.setSample (1, i, right (firstFrame + i));
    }
}

WavContents WavContents::read (const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return contents;

    contents.sampleRate = reader->sampleRate;
    contents.numChannels = (int) reader->numChannels;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.samples.setSize (contents.numChannels, (int) reader->lengthInSamples);
    contents.readable = reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return contents;
}

void StreamControl::closeGate()
{
    const std::lock_guard<std::mutex> guard (mutex);
    gateOpen = false;
}

void StreamControl::openGate()
{
    const std::lock_guard<std::mutex> guard (mutex);
    gateOpen = true;
    condition.notify_all();
}

void StreamControl::passGate()
{
    std::unique_lock<std::mutex> guard (mutex);
    waiting = ! gateOpen;
    condition.notify_all();
    condition.wait (guard, [this] { return gateOpen; });
    waiting = false;
}

bool StreamControl::writerWaitsAtGate()
{
    const std::lock_guard<std::mutex> guard (mutex);
    return waiting;
}

TestOutputStream::TestOutputStream (const juce::File& file, std::shared_ptr<StreamControl> controlToUse)
    : out (file, 16),
      control (std::move (controlToUse))
{
}

void TestOutputStream::flush()
{
    out.flush();
}

bool TestOutputStream::setPosition (juce::int64 newPosition)
{
    position = newPosition;
    return true;
}

juce::int64 TestOutputStream::getPosition()
{
    return position;
}

bool TestOutputStream::write (const void* data, size_t numBytes)
{
    // The limits are read after the gate, so values set while a write is held there apply to that
    // write.
    control->passGate();

    const auto end = position + (int64_t) numBytes;
    const auto limit = std::min (control->refuseFrom, control->loseFrom);
    // With refuseFrom at 100, a 20-byte write at 90 keeps 10 bytes, moves to 100 and fails.
    // Starting past the limit gives a negative difference, clamped to 0.
    const auto kept = std::clamp<int64_t> (limit - position, 0, (int64_t) numBytes);

    if (kept > 0)
    {
        out.setPosition (position);
        out.write (data, (size_t) kept);
        out.flush();
    }

    if (end > control->refuseFrom)
    {
        position += kept;
        return false;
    }

    // Lost bytes count as written: the position moves on, the file does not grow.
    position = end;
    return true;
}
} // namespace lyrax::test
