/*
 * An audio thread hands the plug-in one block after another at real-time pace, and the same object
 * answers its play head questions. play() only raises a flag; run() acts on it at the next block
 * boundary, moves the transport on after each processBlock and raises a second flag at the
 * recording's end. The two atomic flags carry the transport between the threads, while the
 * position itself is plain data of the audio thread.
 */
#include "tests/hosts/HostEngine.h"

namespace lyrax::hosttest
{
HostEngine::HostEngine (juce::AudioProcessor& pluginToRun,
                        const juce::AudioBuffer<float>& recordingToPlay,
                        double rate,
                        int samplesPerBlock,
                        juce::int64 transportStart)
    : juce::Thread ("Host audio"),
      plugin (pluginToRun),
      recording (recordingToPlay),
      sampleRate (rate),
      blockSize (samplesPerBlock),
      startSample (transportStart)
{
    plugin.setPlayHead (this);
}

HostEngine::~HostEngine()
{
    // The thread ends first, because run() still uses the plug-in, the recording and this play
    // head.
    stopThread (10000);
    plugin.setPlayHead (nullptr);
}

void HostEngine::start()
{
    startThread (juce::Thread::Priority::highest);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostEngine::getPosition() const
{
    const auto samples = startSample + playedSamples;
    const auto seconds = (double) samples / sampleRate;
    // At 3 s this gives 3 * 120 / 60 = 6 quarters: bar count 1, whose start is quarter 4.
    const auto quarters = seconds * bpm / 60.0;

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (samples);
    info.setTimeInSeconds (seconds);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (quarters);
    info.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0) * 4.0);
    info.setBarCount ((juce::int64) std::floor (quarters / 4.0));
    return info;
}

void HostEngine::run()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto recordingLength = (juce::int64) recording.getNumSamples();
    auto due = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        // The play request stays set, so playedThrough is what keeps the recording from starting
        // again.
        if (! playing && ! playedThrough.load() && playRequested.load())
            playing = true;

        auto numSamples = blockSize;
        if (playing)
            numSamples = (int) std::min ((juce::int64) blockSize, recordingLength - playedSamples);
        // The last argument keeps the allocated memory, so a shortened block and the full one
        // after it need no allocation here.
        buffer.setSize (2, numSamples, false, false, true);

        if (playing)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.copyFrom (channel, 0, recording, std::min (channel, recording.getNumChannels() - 1), (int) playedSamples, numSamples);
        else
            buffer.clear();

        midi.clear();
        plugin.processBlock (buffer, midi);
        blocksProcessed.fetch_add (1);

        if (playing)
        {
            // Moved on only after processBlock, so that getPosition() gives the block's first
            // sample.
            playedSamples += numSamples;
            if (playedSamples >= recordingLength)
            {
                playing = false;
                playedThrough.store (true);
            }
        }

        // The next block is due when this one would have been heard; a host that fell
        // behind catches up at once.
        due += 1000.0 * numSamples / sampleRate;
        // A block of 512 at 48000 Hz adds 10.67 ms to the due time, not to the clock, so rounding
        // a wait up to 11 ms does not add up over blocks.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (due > now)
            wait ((int) std::ceil (due - now));
        else
            due = now;
    }
}
} // namespace lyrax::hosttest
