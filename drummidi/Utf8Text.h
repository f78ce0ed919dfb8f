#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace DrumMidi
{
/** A UTF-8 std::string of a mapping record as a juce::String. */
inline juce::String toJuceString (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}
} // namespace DrumMidi
