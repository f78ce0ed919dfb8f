#pragma once

namespace lyrax
{
/** The frequency window of one constant-Q band.

    A band-pass window is a Gaussian over log frequency around its centre; the low-pass
    window is 1 up to its edge and falls off above it like a band-pass window. Both are
    cut off where they drop below the analysis's maximum error. Frequencies are
    fractions of the sample rate; the low-pass window is even, so it reaches down to
    minus its highest frequency.

    An immutable value; any thread.
*/
class BandWindow
{
public:
    /** @param centre          centre frequency
        @param sigmaOctaves    standard deviation of the Gaussian, in octaves
        @param maxError        window value at which the window is cut off (0 < maxError < 1)
    */
    static BandWindow bandpass (double centre, double sigmaOctaves, double maxError);

    /** @param edge   highest frequency of the flat part */
    static BandWindow lowpass (double edge, double sigmaOctaves, double maxError);

    bool isLowpass() const noexcept { return lowpassWindow; }
    double getLowestFrequency() const noexcept { return lowpassWindow ? -highestFrequency : lowestFrequency; }
    double getHighestFrequency() const noexcept { return highestFrequency; }

    /** The window's gain at a frequency; 0 outside its range. */
    double gain (double frequency) const;

    /** How far, in samples, the band's impulse response reaches either side of its
        centre before its envelope drops below the maximum error. */
    double getImpulseHalfLength() const noexcept { return impulseHalfLength; }

private:
    BandWindow (bool isLowpassWindow, double centreOrEdge, double sigmaOctaves, double maxError);

    bool lowpassWindow;
    double centre;
    double sigmaOctaves;
    double lowestFrequency;
    double highestFrequency;
    double impulseHalfLength;
};
} // namespace lyrax
