/*
 * Plays queued MIDI through the synthesiser as an audio source: a block drains the collector,
 * renders, then applies the output gains. The synthesiser's lock is held from the draining to the
 * end of the block.
 */
#include "playback/sampler/SynthBase.h"

#include <cmath>

void SynthBase::prepareToPlay (int, double sampleRate)
{
    collector.reset (sampleRate);
    blockMidi.ensureSize (blockMidiBytes);
    synth.setCurrentPlaybackSampleRate (sampleRate);
}

void SynthBase::releaseResources()
{
}

void SynthBase::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    if (! buffer.hasBeenCleared())
        buffer.clear (info.startSample, info.numSamples);

    const juce::GenericScopedTryLock<juce::CriticalSection> scope (synth.getLock());
    // Leaving before lastCallbackTimeMs moves keeps the skipped time inside the next block's
    // window.
    if (! scope.isLocked())
        return;

    blockMidi.clear();
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto previous = collector.lastCallbackTimeMs;
    collector.lastCallbackTimeMs = now;

    if (collector.takeAudioOverflow())
    {
        // A dropped note-off could leave a note hanging: start clean on every channel.
        RealtimeMidiMessageCollector::discard (collector.keyboardQueue);
        RealtimeMidiMessageCollector::discard (collector.midiInputQueue);
        for (int channel = 1; channel <= 16; ++channel)
            blockMidi.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
    }
    else
    {
        // Wall-clock time since the last rendered block, in samples: 10 ms at 48000 Hz gives 480.
        auto elapsedSamples = static_cast<int> (std::lround (collector.getSampleRate() * 0.001 * (now - previous)));
        if (elapsedSamples < 2)
            elapsedSamples = 1;
        collector.drainAudioQueue (collector.keyboardQueue, blockMidi, info.numSamples, previous * 0.001, elapsedSamples);
        collector.drainAudioQueue (collector.midiInputQueue, blockMidi, info.numSamples, previous * 0.001, elapsedSamples);
    }

    synth.renderNextBlock (buffer, blockMidi, info.startSample, info.numSamples);
    // The region held only silence before rendering, so the gain touches nothing but the
    // synthesiser's output.
    if (! buffer.hasBeenCleared())
        buffer.applyGain (info.startSample, info.numSamples, outputGainA * outputGainB);
}

void SynthBase::AllNotesOff()
{
    // JUCE's synthesiser takes channel 0 as all channels, so the first pass also covers channel
    // 16, which the loop never names.
    for (int channel = 0; channel < 16; ++channel)
        synth.allNotesOff (channel, false);
}
