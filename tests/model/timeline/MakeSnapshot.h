#pragma once

#include "model/timeline/TransportSnapshot.h"

namespace lyrax::test
{
/** A snapshot of a block at `seconds` with everything valid, as the capture records it. */
inline TransportSnapshot makeSnapshot (double seconds, double ppq, double barStartPpq, double bpm, int numerator,
                                       int denominator, int barNumber)
{
    TransportSnapshot s;
    s.timeSeconds = seconds;
    s.ppqPosition = ppq;
    s.ppqBarStart = barStartPpq;
    s.bpm = bpm;
    s.timeSigNumerator = numerator;
    s.timeSigDenominator = denominator;
    s.barNumber = barNumber;
    s.validFlags = 0x7d;
    s.hostFlags = 0x7d;
    return s;
}
} // namespace lyrax::test
