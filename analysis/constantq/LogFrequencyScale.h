#pragma once

namespace lyrax
{
/** The bands of a constant-Q analysis on a logarithmic frequency scale.

    Frequencies are fractions of the sample rate. The band-pass bands are numbered from
    the highest frequency down, spaced 1 / bandsPerOctave octave apart, with one band
    exactly on the reference frequency: band K is the highest band below half the
    sample rate that lies a whole number of bands above the reference, and band b lies
    at reference · 2^((K − b) / bandsPerOctave). They go down to the minimum frequency.
    One low-pass band, at frequency 0, comes last and covers what lies below them.

    An immutable value; any thread.
*/
class LogFrequencyScale
{
public:
    /** @param bandsPerOctave      at least 1
        @param minimumFrequency    lowest band-pass frequency, fraction of the sample rate, > 0
        @param referenceFrequency  fraction of the sample rate, > 0
    */
    LogFrequencyScale (int bandsPerOctave, double minimumFrequency, double referenceFrequency);

    int getBandsPerOctave() const noexcept { return bandsPerOctave; }
    double getMinimumFrequency() const noexcept { return minimumFrequency; }

    /** The band that lies on the reference frequency. */
    int getReferenceBand() const noexcept { return referenceBand; }
    /** Band-pass bands plus the low-pass band. */
    int getNumBands() const noexcept { return numBandpassBands + 1; }
    /** The low-pass band: the last band. */
    int getLowpassBand() const noexcept { return numBandpassBands; }

    /** Centre frequency of a band as a fraction of the sample rate; 0 for the low-pass band. */
    double getBandFrequency (int band) const;

private:
    double bandpassFrequency (int band) const;
    double frequencyAboveReference (int bands) const;

    int bandsPerOctave;
    double minimumFrequency;
    double referenceFrequency;
    int referenceBand = 0;
    int numBandpassBands = 0;
};
} // namespace lyrax
