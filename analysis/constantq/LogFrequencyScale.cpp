/*
 * Places log-spaced bands by counting whole bands from a reference frequency. The constructor
 * finds how many bands above the reference the top one lies, then how many fit down to the
 * minimum. getBandFrequency turns a band number back into that distance and evaluates the same
 * expression.
 */
#include "analysis/constantq/LogFrequencyScale.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace lyrax
{
LogFrequencyScale::LogFrequencyScale (int bandsPerOctave_, double minimumFrequency_, double referenceFrequency_)
    : bandsPerOctave (bandsPerOctave_),
      minimumFrequency (minimumFrequency_),
      referenceFrequency (referenceFrequency_)
{
    jassert (bandsPerOctave >= 1 && minimumFrequency > 0.0 && referenceFrequency > 0.0);

    // Start from the closed-form estimates and settle them with the very expression
    // getBandFrequency uses, so that the two always agree at the edges.
    constexpr double nyquist = 0.5;
    // With 1 band per octave and reference 0.1, log2 (5) = 2.32 gives 3 - 1 = 2: 0.4 is below 0.5,
    // 0.8 is not. A band exactly at 0.5 is left out.
    referenceBand = static_cast<int> (std::ceil (bandsPerOctave * std::log2 (nyquist / referenceFrequency))) - 1;
    while (frequencyAboveReference (referenceBand + 1) < nyquist)
        ++referenceBand;
    while (frequencyAboveReference (referenceBand) >= nyquist)
        --referenceBand;

    int lowestBand = referenceBand + static_cast<int> (std::floor (bandsPerOctave * std::log2 (referenceFrequency / minimumFrequency)));
    while (bandpassFrequency (lowestBand + 1) >= minimumFrequency)
        ++lowestBand;
    // A minimum just above the highest band ends at -1, which leaves the low-pass band alone.
    while (lowestBand >= 0 && bandpassFrequency (lowestBand) < minimumFrequency)
        --lowestBand;
    numBandpassBands = lowestBand + 1;
}

double LogFrequencyScale::getBandFrequency (int band) const
{
    jassert (band >= 0 && band < getNumBands());
    return band < numBandpassBands ? bandpassFrequency (band) : 0.0;
}

double LogFrequencyScale::bandpassFrequency (int band) const
{
    return frequencyAboveReference (referenceBand - band);
}

double LogFrequencyScale::frequencyAboveReference (int bands) const
{
    return referenceFrequency * std::exp2 (static_cast<double> (bands) / bandsPerOctave);
}
} // namespace lyrax
