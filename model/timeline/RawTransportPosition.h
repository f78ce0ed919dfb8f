#pragma once

#include <cstdint>
#include <optional>

/** The host's position of one audio block, each field present only when the host gave it. */
struct RawTransportPosition
{
    std::optional<double> timeSeconds;
    std::optional<int64_t> timeSamples;
    std::optional<double> ppqPosition;
    std::optional<double> ppqLastBarStart;
    std::optional<double> bpm;
    std::optional<int32_t> timeSigNumerator;
    std::optional<int32_t> timeSigDenominator;
    std::optional<int64_t> barCount;
};
