#include "analysis/constantq/BandWindow.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace lyrax
{
BandWindow BandWindow::bandpass (double centre, double sigmaOctaves, double maxError)
{
    return BandWindow (false, centre, sigmaOctaves, maxError);
}

BandWindow BandWindow::lowpass (double edge, double sigmaOctaves, double maxError)
{
    return BandWindow (true, edge, sigmaOctaves, maxError);
}

BandWindow::BandWindow (bool isLowpassWindow, double centreOrEdge, double sigma, double maxError)
    : lowpassWindow (isLowpassWindow),
      centre (centreOrEdge),
      sigmaOctaves (sigma)
{
    jassert (centre > 0.0 && sigmaOctaves > 0.0 && maxError > 0.0 && maxError < 1.0);

    // A Gaussian falls to maxError at this many standard deviations.
    const double cutoffInSigmas = std::sqrt (2.0 * std::log (1.0 / maxError));
    const double halfWidthOctaves = cutoffInSigmas * sigmaOctaves;
    lowestFrequency = lowpassWindow ? 0.0 : centre * std::exp2 (-halfWidthOctaves);
    highestFrequency = centre * std::exp2 (halfWidthOctaves);

    // In time the envelope is close to a Gaussian whose deviation is 1 / (2π σf); the
    // narrower, lower flank of the window gives the longer response.
    const double sigmaFrequency = centre * (1.0 - std::exp2 (-sigmaOctaves));
    impulseHalfLength = cutoffInSigmas / (juce::MathConstants<double>::twoPi * sigmaFrequency);
}

double BandWindow::gain (double frequency) const
{
    if (lowpassWindow)
        frequency = std::abs (frequency);
    if (frequency > highestFrequency || frequency < lowestFrequency)
        return 0.0;
    if (lowpassWindow && frequency <= centre)
        return 1.0;

    const double octaves = std::log2 (frequency / centre) / sigmaOctaves;
    return std::exp (-0.5 * octaves * octaves);
}
} // namespace lyrax
