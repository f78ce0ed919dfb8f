#include "analysis/SimpleSpeexResampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

SimpleSpeexResampler::SimpleSpeexResampler (double inRate, double outRate)
    : inputRate (inRate),
      outputRate (outRate)
{
    // A rate below 1 Hz gives no resampler (as speexdsp refuses a rate of 0); process()
    // then leaves its output silent.
    if (inputRate >= 1.0 && outputRate >= 1.0 && inputRate < 4294967296.0 && outputRate < 4294967296.0)
        state = std::make_unique<lyrax::SincResampler> (1, static_cast<std::uint32_t> (inputRate),
                                                        static_cast<std::uint32_t> (outputRate));
}

size_t SimpleSpeexResampler::getOutputLength (size_t inputLength) const
{
    // std::nearbyint rounds halves to even, as juce::roundToInt does, and unlike it stays
    // defined beyond the range of int.
    const auto exact = std::nearbyint (static_cast<double> (inputLength) * outputRate / inputRate);

    if (! (exact >= 0.0 && exact < static_cast<double> (std::numeric_limits<int64_t>::max())))
        throw std::length_error ("Resampled length exceeds the addressable sample count");

    return static_cast<size_t> (exact);
}

void SimpleSpeexResampler::process (const float* input, size_t inputLength, std::vector<float>& output)
{
    const auto outputLength = getOutputLength (inputLength);
    output.assign (outputLength, 0.0f);

    if (state == nullptr)
        return;

    // The resampler counts in 32 bits; anything beyond stays 0, as anything the call leaves.
    constexpr size_t largestCount = std::numeric_limits<std::uint32_t>::max();
    auto inCount = static_cast<std::uint32_t> (std::min (inputLength, largestCount));
    auto outCount = static_cast<std::uint32_t> (std::min (outputLength, largestCount));
    state->process (0, input, inCount, output.data(), outCount);
}

size_t SimpleSpeexResampler::processNext (const float* input, size_t inputLength, float* output, size_t outputRoom)
{
    if (state == nullptr)
        return 0;

    constexpr size_t largestCount = std::numeric_limits<std::uint32_t>::max();
    size_t written = 0;

    while (inputLength > 0 && written < outputRoom)
    {
        auto inCount = static_cast<std::uint32_t> (std::min (inputLength, largestCount));
        auto outCount = static_cast<std::uint32_t> (std::min (outputRoom - written, largestCount));
        state->process (0, input, inCount, output + written, outCount);

        if (inCount == 0 && outCount == 0)
            break;

        input += inCount;
        inputLength -= inCount;
        written += outCount;
    }

    return written;
}
