/*
 * Moves short MIDI messages between threads through fixed queues and turns their times into sample
 * positions. Incoming messages are stamped in seconds, queued for the audio thread and, for notes,
 * queued again for the keyboard state. drainAudioQueue maps the stamps into the current block,
 * while handleAsyncUpdate empties the keyboard-side queues on the message thread. Each queue
 * allows one producer and one consumer, so a new caller must keep to the thread its queue already
 * uses.
 */
#include "playback/sampler/RealtimeMidiMessageCollector.h"

#include <algorithm>
#include <cmath>

namespace
{
double nowSecs()
{
    // The same clock as lastCallbackTimeMs, in seconds, so that event times and block starts can
    // be subtracted.
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

bool isNoteOrAllNotesOff (const uint8_t* data, int size)
{
    const auto status = data[0];
    if (status >= 0x80 && status <= 0x9f)
        return true;
    // Controller 0x7b is all-notes-off: b2 7b 00 passes, b2 40 7f does not. The size test comes
    // before the second byte is read.
    return status >= 0xb0 && status <= 0xbf && size > 1 && data[1] == 0x7b;
}
} // namespace

RealtimeMidiMessageCollector::RealtimeMidiMessageCollector (juce::MidiKeyboardState* state)
    : keyboardState (state)
{
    if (keyboardState != nullptr)
        keyboardState->addListener (this);
}

RealtimeMidiMessageCollector::~RealtimeMidiMessageCollector()
{
    // Cancelled first, so that no queued update can run on a partly destroyed object.
    cancelPendingUpdate();
    if (keyboardState != nullptr)
        keyboardState->removeListener (this); // takes the keyboard state's lock
}

// The caller must have checked that the message has 1 to 3 bytes, since the copy writes straight
// into the three-byte array. Messages built by noteOn and noteOff carry a stamp of 0 and so get
// the current time.
RealtimeMidiMessageCollector::MidiEvent RealtimeMidiMessageCollector::makeEvent (const juce::MidiMessage& message)
{
    MidiEvent event;
    const auto stamp = message.getTimeStamp();
    event.time = stamp > 0.0 ? stamp : nowSecs();
    event.size = static_cast<uint8_t> (message.getRawDataSize());
    std::copy_n (message.getRawData(), event.size, event.data);
    return event;
}

void RealtimeMidiMessageCollector::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return; // system exclusive and empty messages are not carried

    const auto event = makeEvent (message);
    if (! midiInputQueue.try_enqueue (event))
        audioOverflow = true;

    if (isNoteOrAllNotesOff (event.data, size))
    {
        if (! midiToKeyboardQueue.try_enqueue (event))
            keyboardOverflow = true;
        // Triggered even when the queue was full, because the update is also what handles
        // keyboardOverflow.
        triggerAsyncUpdate();
    }
}

void RealtimeMidiMessageCollector::enqueueAudioEvent (Queue& queue, const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return;

    if (! queue.try_enqueue (makeEvent (message)))
        audioOverflow = true;
}

void RealtimeMidiMessageCollector::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    // The draining test breaks a loop: a note played onto the keyboard state by the update calls
    // back here and would otherwise be queued for the audio thread a second time.
    if (! keyboardForwarding || draining)
        return;

    // Scales to a MIDI byte: 0.8 gives 101.6, rounded to 102.
    const auto velocityByte = static_cast<juce::uint8> (juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f)));
    enqueueAudioEvent (keyboardQueue,
                       juce::MidiMessage::noteOn (juce::jlimit (1, 16, channel), note & 0x7f, velocityByte));
}

void RealtimeMidiMessageCollector::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! keyboardForwarding || draining)
        return;

    const auto velocityByte = static_cast<juce::uint8> (juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f)));
    enqueueAudioEvent (keyboardQueue,
                       juce::MidiMessage::noteOff (juce::jlimit (1, 16, channel), note & 0x7f, velocityByte));
}

void RealtimeMidiMessageCollector::handleAsyncUpdate()
{
    if (keyboardState == nullptr || ! keyboardForwarding)
    {
        discard (keyboardStateQueue);
        discard (midiToKeyboardQueue);
        keyboardOverflow = false;
        return;
    }

    draining = true; // the keyboard state calls us back for the notes we play onto it
    // Reading and clearing in one step keeps an overflow raised later for the next update. A
    // dropped event may have been a note-off, so every channel is released instead of playing an
    // incomplete sequence.
    if (keyboardOverflow.exchange (false))
    {
        discard (keyboardStateQueue);
        discard (midiToKeyboardQueue);
        for (int channel = 1; channel <= 16; ++channel)
            keyboardState->allNotesOff (channel);
    }
    else
    {
        drainKeyboardStateQueue (keyboardStateQueue);
        drainKeyboardStateQueue (midiToKeyboardQueue);
    }
    draining = false;
}

void RealtimeMidiMessageCollector::drainKeyboardStateQueue (Queue& queue)
{
    MidiEvent event;
    while (queue.try_dequeue (event))
    {
        // With no keyboard state the loop still runs on, which empties the queue.
        if (keyboardState == nullptr)
            continue;

        // The high half of the byte is the message kind and the low half the channel from 0: 0x93
        // is a note-on for channel 4. A note-on with velocity 0 means note-off, hence the second
        // branch accepts both kinds.
        const auto status = event.data[0] & 0xf0;
        const auto channel = (event.data[0] & 0x0f) + 1;
        const auto note = event.data[1] & 0x7f;
        const auto velocity = event.data[2] / 127.0f;

        if (status == 0x90 && event.data[2] > 0)
            keyboardState->noteOn (channel, note, velocity);
        else if (status == 0x80 || status == 0x90)
            keyboardState->noteOff (channel, note, velocity);
        else if (status == 0xb0 && event.data[1] == 0x7b)
            keyboardState->allNotesOff (channel);
    }
}

// Needs numSamples of at least 1, for both the division and the clamp. Positions count samples
// from blockStartSecs at the rate stored by reset.
void RealtimeMidiMessageCollector::drainAudioQueue (Queue& queue, juce::MidiBuffer& buffer, int numSamples,
                                                    double blockStartSecs, int sourceSamples) noexcept
{
    // When more time passed than the block holds, only the last 32 blocks' worth of
    // events count and they are squeezed into the block (fixed point, 10 fraction bits);
    // otherwise they are placed towards the end of the block.
    const auto squeezed = sourceSamples > numSamples;
    const auto window = int64_t { 32 } * numSamples;
    const auto skip = std::max (sourceSamples - window, int64_t { 0 });
    const auto span = std::min (int64_t { sourceSamples }, window);
    // With 512 samples and 20000 elapsed, window is 16384, skip 3616 and scale 524288 / 16384 =
    // 32. An event at 10000 then lands at (6384 * 32) >> 10 = 199.
    const auto scale = squeezed ? (int64_t { numSamples } * 1024) / span : 0;

    MidiEvent event;
    while (queue.try_dequeue (event))
    {
        auto position = static_cast<int64_t> (std::llround ((event.time - blockStartSecs) * sampleRate));
        if (squeezed)
        {
            if (position < skip)
                continue;
            position = ((position - skip) * scale) >> 10;
        }
        else
        {
            // Aligns the elapsed time with the block's end: with 512 samples and 480 elapsed,
            // position 100 becomes 132.
            position += numSamples - sourceSamples;
        }
        // Stamps outside the measured time stay in the block: in 512 samples, -5 becomes 0 and 530
        // becomes 511.
        const auto sample = static_cast<int> (std::clamp (position, int64_t { 0 }, int64_t { numSamples - 1 }));
        buffer.addEvent (event.data, event.size, sample);
    }
}

// Acts as the consumer of all four queues, so neither the audio thread nor the update may be
// draining them meanwhile.
void RealtimeMidiMessageCollector::reset (double newSampleRate)
{
    sampleRate = newSampleRate;
    lastCallbackTimeMs = juce::Time::getMillisecondCounterHiRes();
    discard (keyboardQueue);
    discard (midiInputQueue);
    discard (keyboardStateQueue);
    discard (midiToKeyboardQueue);
    audioOverflow = false;
    keyboardOverflow = false;
}

void RealtimeMidiMessageCollector::discard (Queue& queue) noexcept
{
    while (queue.pop())
    {
    }
}
