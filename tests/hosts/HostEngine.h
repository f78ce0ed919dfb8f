#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace lyrax::hosttest
{
/** The audio engine of the test host: from start() to its destruction it calls the
    plug-in's processBlock on an audio thread of its own, one block after the other at the
    pace of the sample rate, as a host does while its audio device runs. It is also the
    plug-in's play head: the transport stands at `startSample` until play(), then plays
    the recording once from there (playing, time in samples, 120 BPM, 4/4), the play head
    advancing by each block, and stops at the recording's end. While the transport plays
    the plug-in's input is the recording (its first channel on channels the recording
    lacks), else silence; the last block of the recording is cut to its end, as a host
    cuts a block at a transport stop.

    Made, started and destroyed on the host's message thread, after the plug-in is
    prepared for `sampleRate` and `blockSize` and before it is released. */
class HostEngine final : public juce::AudioPlayHead, private juce::Thread
{
public:
    HostEngine (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& recording, double sampleRate, int blockSize, juce::int64 startSample);
    ~HostEngine() override;

    /** Starts the audio thread with the transport stopped. */
    void start();

    /** Starts the transport. */
    void play() { playRequested.store (true); }

    /** Whether the transport played the whole recording and stopped. */
    bool hasPlayedThrough() const { return playedThrough.load(); }

    /** Whether any block has been processed since start(). */
    bool hasProcessed() const { return blocksProcessed.load() > 0; }

    static constexpr double bpm = 120.0;

    /** The plug-in asks from within processBlock, on the audio thread. */
    juce::Optional<PositionInfo> getPosition() const override;

private:
    void run() override;

    juce::AudioProcessor& plugin;
    const juce::AudioBuffer<float>& recording;
    const double sampleRate;
    const int blockSize;
    const juce::int64 startSample;

    std::atomic<bool> playRequested { false }, playedThrough { false };
    std::atomic<juce::int64> blocksProcessed { 0 };

    // The transport, on the audio thread only.
    bool playing = false;
    juce::int64 playedSamples = 0;
};
} // namespace lyrax::hosttest
