#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <readerwriterqueue/readerwriterqueue.h>

#include <atomic>
#include <cstdint>

/** Carries MIDI from other threads to the audio thread without locks, and mirrors
    incoming notes onto an on-screen keyboard state.

    Four single-producer single-consumer queues of one 512-slot block each (511 usable,
    never grown): the keyboard queue (keyboard-state notes, message thread → audio
    thread), the MIDI-input queue (MIDI input thread → audio thread), and two queues of
    events for the keyboard state (drained on the message thread by the asynchronous
    update). A full queue drops the event and raises an overflow flag; the consumer
    then discards its queues and releases every note.

    Every sampler embeds one. In this plug-in no MIDI input is opened and keyboard
    forwarding stays off, so the audio queues stay empty.
*/
class RealtimeMidiMessageCollector : public juce::MidiInputCallback,
                                     private juce::MidiKeyboardState::Listener,
                                     private juce::AsyncUpdater
{
public:
    /** One queued event. */
    struct MidiEvent
    {
        double time = 0.0;             ///< seconds on the high-resolution millisecond counter's scale
        uint8_t data[3] = { 0, 0, 0 }; ///< the message, shorter ones padded with zeros
        uint8_t size = 0;              ///< 1 to 3
    };

    /** Holds 511 events in one preallocated block. */
    using Queue = moodycamel::ReaderWriterQueue<MidiEvent, 512>;
    static constexpr size_t queueCapacity = 511;

    /** @param keyboardState  the on-screen keyboard to mirror onto, or null; when given
                              the collector listens to it until it is destroyed */
    explicit RealtimeMidiMessageCollector (juce::MidiKeyboardState* keyboardState = nullptr);
    ~RealtimeMidiMessageCollector() override;

    /** MIDI input thread. Queues the message for the audio thread and, for notes and
        all-notes-off, for the keyboard state; messages longer than 3 bytes are ignored. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Queues a 1- to 3-byte message for the audio thread at its time stamp (now when it
        has none); a full queue drops it and raises the audio overflow flag. */
    void enqueueAudioEvent (Queue& queue, const juce::MidiMessage& message);

    /** Audio thread. Empties the queue into the buffer, placing each event by its time.
        @param numSamples     N, the block's length
        @param blockStartSecs T, the previous callback time in seconds
        @param sourceSamples  S, samples elapsed since the previous block, at least 1 */
    void drainAudioQueue (Queue& queue, juce::MidiBuffer& buffer, int numSamples, double blockStartSecs,
                          int sourceSamples) noexcept;

    /** Message thread. Plays the queue's notes and all-notes-off onto the keyboard state. */
    void drainKeyboardStateQueue (Queue& queue);

    /** Stores the rate, restarts the clock, empties every queue and clears both flags. */
    void reset (double sampleRate);

    /** Takes and clears the audio overflow flag (audio thread). */
    bool takeAudioOverflow() noexcept { return audioOverflow.exchange (false); }

    /** Empties a queue without using its events (its consumer thread only). */
    static void discard (Queue& queue) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    /** Milliseconds on the high-resolution counter at reset or at the previous block;
        the sampler's block processing reads and replaces it. */
    double lastCallbackTimeMs = 0.0;

    Queue keyboardQueue { queueCapacity };
    Queue midiInputQueue { queueCapacity };
    Queue keyboardStateQueue { queueCapacity };
    Queue midiToKeyboardQueue { queueCapacity };

    std::atomic<bool> audioOverflow { false };
    std::atomic<bool> keyboardOverflow { false };

private:
    void handleNoteOn (juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void handleAsyncUpdate() override;

    static MidiEvent makeEvent (const juce::MidiMessage& message);

    juce::MidiKeyboardState* keyboardState = nullptr;
    const bool keyboardForwarding = false; // nothing in this plug-in turns it on
    double sampleRate = 0.0;
    bool draining = false;

    static_assert (std::atomic<bool>::is_always_lock_free, "producers on any thread raise the flags");

    JUCE_DECLARE_NON_COPYABLE (RealtimeMidiMessageCollector)
};
