#pragma once

#include <cstdint>

/** The host transport of one audio block played during a capture, copied by value.

    The non-ARA renderer records them on the audio thread; the non-ARA song timeline
    rebuilds its tempo, meter and bar maps from them. Both flag words use the bits below:
    `validFlags` says which fields hold a value, `hostFlags` which came from the host
    unchanged.
*/
struct TransportSnapshot
{
    static constexpr uint32_t timeSecondsBit = 0x01;
    static constexpr uint32_t timeSamplesBit = 0x02;
    static constexpr uint32_t ppqPositionBit = 0x04;
    static constexpr uint32_t ppqBarStartBit = 0x08;
    static constexpr uint32_t bpmBit = 0x10;
    static constexpr uint32_t timeSignatureBit = 0x20;
    static constexpr uint32_t barNumberBit = 0x40;

    double timeSeconds = 0.0; ///< block start on the host timeline, seconds
    int64_t timeSamples = 0;  ///< block start in samples as the host gave it; 0 when it gave none
    double ppqPosition = 0.0; ///< block start, quarter notes
    double ppqBarStart = 0.0; ///< start of the bar that holds the block, quarter notes
    double bpm = 120.0;       ///< quarter notes per minute
    int32_t timeSigNumerator = 4;
    int32_t timeSigDenominator = 4;
    int32_t barNumber = 0; ///< 1-based; 1 for the bar at quarter note 0 when the host gives no bar count
    uint32_t validFlags = 0;
    uint32_t hostFlags = 0;
};
