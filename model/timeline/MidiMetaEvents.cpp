#include "model/timeline/MidiMetaEvents.h"

#include <algorithm>
#include <cmath>

namespace lyrax::MidiMetaEvents
{
namespace
{
    constexpr double microsecondsPerMinute = 60000000.0;
    constexpr long long largestTempoValue = 0xFFFFFF; // three bytes
    constexpr int largestNumerator = 255;             // one byte
    constexpr int largestDenominatorExponent = 30;    // 2^30 is the largest power of two an int holds
} // namespace

std::optional<juce::MidiMessage> tempo (double bpm)
{
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return std::nullopt;

    // Tempi so slow that the value would not fit three bytes (below about 3.58 BPM), or
    // so fast that it rounds to 0, are clamped instead of wrapping around.
    const auto exact = microsecondsPerMinute / bpm;
    const auto microseconds = exact >= static_cast<double> (largestTempoValue)
                                  ? largestTempoValue
                                  : std::max (1LL, std::llround (exact));

    return juce::MidiMessage::tempoMetaEvent (static_cast<int> (microseconds));
}

juce::MidiMessage timeSignature (int numerator, int denominator)
{
    int exponent = 0;

    while (exponent < largestDenominatorExponent && (1 << exponent) < denominator)
        ++exponent;

    const auto nn = static_cast<juce::uint8> (std::clamp (numerator, 1, largestNumerator));
    const juce::uint8 bytes[] { 0xff, 0x58, 0x04, nn, static_cast<juce::uint8> (exponent), 0x01, 0x60 };
    return juce::MidiMessage (bytes, static_cast<int> (sizeof (bytes)));
}
} // namespace lyrax::MidiMetaEvents
