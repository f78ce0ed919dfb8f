#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace lyrax::test
{
/** Audio whose frames say where they belong: left and right together encode the frame
    index in steps far coarser than 16-bit quantisation, and no frame of the first two
    million is silent, so a file read back shows every lost, doubled or shifted frame. */
struct IndexedAudio
{
    static constexpr int kSteps = 2000;

    static float left (int64_t frame) { return (float) (frame % kSteps) / kSteps - 0.5f; }
    static float right (int64_t frame) { return (float) ((frame / kSteps) % kSteps) / kSteps - 0.5f; }

    /** The frame index the two samples encode, or -1 for silence. */
    static int64_t decode (float l, float r);

    /** Fills a stereo block with the frames from `firstFrame`. */
    static void fill (juce::AudioBuffer<float>& block, int64_t firstFrame);
};

/** A WAV file read back whole, as floats. Empty when it cannot be read. */
struct WavContents
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;
    bool readable = false;

    static WavContents read (const juce::File& file);
};

/** What a TestOutputStream should do; shared with the test, which may change it while
    the writer thread writes. */
struct StreamControl
{
    /** Writes that would go past this byte write up to it and fail. */
    int64_t refuseFrom = std::numeric_limits<int64_t>::max();
    /** Bytes past this one are silently lost while the writes report success, as when a
        buffer's flush fails after the writer was told all went well. */
    int64_t loseFrom = std::numeric_limits<int64_t>::max();

    void closeGate();
    void openGate();
    /** Blocks while the gate is closed. */
    void passGate();
    /** Whether a write is waiting at the closed gate. */
    bool writerWaitsAtGate();

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    bool gateOpen = true;
    bool waiting = false;
};

/** An output stream into a real file that obeys a StreamControl. */
class TestOutputStream : public juce::OutputStream
{
public:
    TestOutputStream (const juce::File& file, std::shared_ptr<StreamControl> control);

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    juce::FileOutputStream out;
    std::shared_ptr<StreamControl> control;
    juce::int64 position = 0;
};
} // namespace lyrax::test
