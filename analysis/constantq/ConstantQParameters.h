#pragma once

#include "analysis/constantq/LogFrequencyScale.h"

namespace lyrax
{
/** What a constant-Q analyser is made from.

    Every band's window is a Gaussian over log frequency. `overlap` is the gain of a
    band's window at the centre of its neighbours (0 < overlap < 1: larger values give
    wider bands, sharper in time); `maxError` is the window value, relative to its peak,
    below which windows and their impulse responses are cut off.
*/
struct ConstantQParameters
{
    ConstantQParameters (const LogFrequencyScale& frequencyScale, double bandOverlap, double maximumError)
        : scale (frequencyScale),
          overlap (bandOverlap),
          maxError (maximumError)
    {
    }

    LogFrequencyScale scale;
    double overlap;
    double maxError;
};
} // namespace lyrax
