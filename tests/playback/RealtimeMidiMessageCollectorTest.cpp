/*
 * Checks how MIDI events travel from an input callback through lock-free queues into an audio
 * block and onto a keyboard display, and how the sampler copes when that path is blocked or full.
 * Incoming messages go to an audio queue and, for some kinds, to a keyboard queue as well; each is
 * drained separately. The audio drain turns time stamps into sample positions. The sampler tests
 * call getNextAudioBlock directly, so the test thread plays the part of the audio thread.
 */
#include "playback/sampler/RealtimeMidiMessageCollector.h"
#include "tests/playback/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace lyrax::test;

namespace
{
constexpr double rate = 48000.0;

std::vector<int> positionsOf (const juce::MidiBuffer& buffer)
{
    std::vector<int> positions;
    for (const auto metadata : buffer)
        positions.push_back (metadata.samplePosition);
    return positions;
}

// The time stamp is in seconds, on the same scale as the block start handed to drainAudioQueue.
juce::MidiMessage noteAt (double seconds, int note = 60)
{
    auto message = juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100));
    message.setTimeStamp (seconds);
    return message;
}
} // namespace

TEST (RealtimeMidiMessageCollector, PlacesEventsInTheBlockByTheirTime)
{
    struct Case
    {
        const char* what;
        int numSamples;    // N
        int sourceSamples; // S
        double eventSamplesAfterStart;
        std::vector<int> expected;
    };
    // With S above N the time is scaled: 512 of 1024 samples becomes 256 of 512. With S below N
    // events are moved to the end instead, so 0 becomes 512 - 100 = 412, and 412 + 400 is held at
    // 511. With N = 64 only the last 32 * 64 = 2048 samples count: 2048 maps to 0, 2047 is dropped
    // and 4095 maps to 2047 * 64 / 2048, cut to 63.
    const Case cases[] = {
        { "more time than the block: squeezed", 512, 1024, 512.0, { 256 } },
        { "less time than the block: towards its end", 512, 100, 0.0, { 412 } },
        { "late events stop at the last sample", 512, 100, 400.0, { 511 } },
        { "outside the last 32 blocks: dropped", 64, 4096, 2047.0, {} },
        { "inside the last 32 blocks: kept", 64, 4096, 2048.0, { 0 } },
        { "the newest of a long gap: near the end", 64, 4096, 4095.0, { 63 } },
    };

    const double blockStart = 1000.0; // seconds on the counter's scale
    for (const auto& c : cases)
    {
        RealtimeMidiMessageCollector collector;
        collector.reset (rate);
        collector.enqueueAudioEvent (collector.midiInputQueue, noteAt (blockStart + c.eventSamplesAfterStart / rate));

        juce::MidiBuffer buffer;
        collector.drainAudioQueue (collector.midiInputQueue, buffer, c.numSamples, blockStart, c.sourceSamples);
        EXPECT_EQ (positionsOf (buffer), c.expected) << c.what;
        // Dropped events leave the queue as well, so they cannot turn up in a later block.
        EXPECT_EQ (collector.midiInputQueue.size_approx(), 0u) << c.what;
    }
}

TEST (RealtimeMidiMessageCollector, HoldsFiveHundredElevenEventsAndRaisesTheOverflowFlagAfter)
{
    RealtimeMidiMessageCollector collector;
    collector.reset (rate);

    for (int i = 0; i < 511; ++i)
        collector.handleIncomingMidiMessage (nullptr, noteAt (1.0 + i * 0.001));
    EXPECT_FALSE (collector.audioOverflow.load());
    EXPECT_FALSE (collector.keyboardOverflow.load());
    EXPECT_EQ (collector.midiInputQueue.size_approx(), 511u);

    // Nothing drains either queue here, so event 512 finds both full. It is refused, which keeps
    // the size at 511, and each queue raises its own flag.
    collector.handleIncomingMidiMessage (nullptr, noteAt (2.0));
    EXPECT_TRUE (collector.audioOverflow.load());
    EXPECT_TRUE (collector.keyboardOverflow.load());
    EXPECT_EQ (collector.midiInputQueue.size_approx(), 511u);

    // Only notes and all-notes-off are shown on a keyboard; system exclusive is not carried.
    collector.reset (rate);
    // The reset above emptied the queues. The controller now counts in the audio queue alone,
    // all-notes-off in both and the system exclusive message in neither, which gives 2 and 1.
    collector.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 7, 100));
    collector.handleIncomingMidiMessage (nullptr, juce::MidiMessage::allNotesOff (2));
    const juce::uint8 sysex[] = { 1, 2, 3, 4 };
    collector.handleIncomingMidiMessage (nullptr, juce::MidiMessage::createSysExMessage (sysex, 4));
    EXPECT_EQ (collector.midiInputQueue.size_approx(), 2u);
    EXPECT_EQ (collector.midiToKeyboardQueue.size_approx(), 1u);
}

TEST (RealtimeMidiMessageCollector, IncomingNotesReachTheKeyboardState)
{
    juce::MidiKeyboardState keyboard;
    RealtimeMidiMessageCollector collector (&keyboard);

    // Fills the keyboard queue directly, so the test covers the drain alone. Only the raw bytes
    // are carried, without a time stamp.
    const auto push = [&collector] (const juce::MidiMessage& message) {
        RealtimeMidiMessageCollector::MidiEvent event;
        event.size = static_cast<uint8_t> (message.getRawDataSize());
        std::copy_n (message.getRawData(), event.size, event.data);
        collector.midiToKeyboardQueue.enqueue (event);
    };

    push (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (90)));
    push (juce::MidiMessage::noteOn (3, 62, static_cast<juce::uint8> (90)));
    push (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (90)));
    collector.drainKeyboardStateQueue (collector.midiToKeyboardQueue);
    EXPECT_TRUE (keyboard.isNoteOn (1, 60));
    EXPECT_TRUE (keyboard.isNoteOn (3, 62));

    push (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (0))); // velocity 0 releases
    push (juce::MidiMessage::allNotesOff (3));
    collector.drainKeyboardStateQueue (collector.midiToKeyboardQueue);
    EXPECT_FALSE (keyboard.isNoteOn (1, 60));
    EXPECT_FALSE (keyboard.isNoteOn (3, 62));
    // All-notes-off was sent on channel 3, so the note held on channel 1 must survive it.
    EXPECT_TRUE (keyboard.isNoteOn (1, 64));
}

TEST (SynthBase, ABlockWhoseSynthesiserIsBusyStaysSilentAndKeepsItsMidi)
{
    SamplerEnvironment environment;
    auto sampler = environment.makeSampler ("derod", rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    const juce::AudioSourceChannelInfo block (buffer);

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    // The lock has to be held by another thread: a JUCE critical section is re-entrant, so the
    // test thread would simply get it again. The wait below lets go of the mutex but keeps the
    // synthesiser's lock.
    std::thread holder ([&] {
        const juce::ScopedLock lock (sampler->getSynthesiser().getLock());
        std::unique_lock<std::mutex> guard (mutex);
        held = true;
        changed.notify_all();
        changed.wait (guard, [&] { return release; });
    });
    {
        // Without this wait the block could be rendered before the holder has the lock, and the
        // note would sound.
        std::unique_lock<std::mutex> guard (mutex);
        changed.wait (guard, [&] { return held; });
    }

    sampler->getCollector().handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (10, 36, static_cast<juce::uint8> (127)));
    buffer.setSample (0, 10, 0.5f); // whatever the block held is cleared
    // Has to return without waiting for the lock, since the holder lets go only after release is
    // set further down.
    sampler->getNextAudioBlock (block);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (sampler->getCollector().midiInputQueue.size_approx(), 1u);

    {
        const std::lock_guard<std::mutex> guard (mutex);
        release = true;
    }
    changed.notify_all();
    holder.join();

    // The same event, kept through the silent block, now sounds and leaves the queue.
    sampler->getNextAudioBlock (block);
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (sampler->getCollector().midiInputQueue.size_approx(), 0u);
}

TEST (SynthBase, AnOverflowDiscardsTheQueuesAndReleasesEveryChannel)
{
    SamplerEnvironment environment;
    auto sampler = environment.makeSampler ("piano", rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    const juce::AudioSourceChannelInfo block (buffer);
    auto& collector = sampler->getCollector();

    // Channel 5 differs from the channel 1 used for the flood, so the silence at the end shows
    // that the release reaches beyond the flooded channel.
    collector.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (5, 66, static_cast<juce::uint8> (127)));
    sampler->getNextAudioBlock (block);
    ASSERT_GT (buffer.getMagnitude (0, 256), 0.0f);

    for (int i = 0; i < 600; ++i) // the note-offs among these are lost
        collector.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 70 + i % 10, static_cast<juce::uint8> (100)));
    ASSERT_TRUE (collector.audioOverflow.load());

    sampler->getNextAudioBlock (block);
    EXPECT_FALSE (collector.audioOverflow.load());
    EXPECT_EQ (collector.midiInputQueue.size_approx(), 0u);

    // All notes off lets the piano release (80 ms) and then fall silent.
    for (int i = 0; i < 20; ++i)
        sampler->getNextAudioBlock (block);
    // The 20 blocks make 5120 samples, about 107 ms at 48 kHz, which is longer than the release.
    // Silence also shows that none of the discarded note-ons was started.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}
