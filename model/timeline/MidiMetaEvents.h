#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The meta events of the song timelines' MIDI export, built so that no tempo or
    signature value can corrupt their bytes. Pure functions, callable from any thread. */
namespace lyrax::MidiMetaEvents
{
/** FF 51 03 tt tt tt with llround (60000000 / bpm) microseconds per quarter note, clamped
    to the three bytes (1 .. 0xFFFFFF); none for a tempo that is not positive or not finite. */
std::optional<juce::MidiMessage> tempo (double bpm);

/** FF 58 04 nn dd 01 60: nn the numerator (clamped to 1 .. 255), dd the smallest power of
    two exponent whose power reaches the denominator (0 for a denominator below 2). */
juce::MidiMessage timeSignature (int numerator, int denominator);
} // namespace lyrax::MidiMetaEvents
