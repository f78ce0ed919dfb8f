#pragma once

#include "platform/arakit/ContentRecords.h"
#include "platform/arakit/HostContentReader.h"

#include <vector>

namespace arakit
{
/** Bars and beats over a host's bar signatures, in quarter-note positions.

    Bar 0 begins at the first signature; bars before it are counted backwards in that
    signature. A signature that begins inside a bar of the one before cuts that bar
    short, and the cut bar counts as a bar. Beats are counted in the unit of each
    signature's denominator, continuously across changes: the beat of quarter q in the
    signature at position P with denominator d, whose first beat is B, is
    B + (q - P) * d / 4.

    Signatures are taken in position order; of two at one position the later counts; a
    numerator or denominator below 1 counts as 4. Without any signature the song is in
    4/4 from position 0. Immutable; any thread.
*/
class BarSignaturesConverter
{
public:
    explicit BarSignaturesConverter (std::vector<ContentBarSignature> barSignatures);
    explicit BarSignaturesConverter (const HostContentReader<ContentBarSignature>& reader);

    /** The signature in force at the position (the first one before it begins). */
    const ContentBarSignature& getBarSignatureForQuarter (double quarterPosition) const;

    int getBarIndexForQuarter (double quarterPosition) const;
    double getQuarterForBarIndex (int barIndex) const;

    double getBeatForQuarter (double quarterPosition) const;
    double getQuarterForBeat (double beatPosition) const;

private:
    struct Span
    {
        ContentBarSignature signature;
        double barLength; // in quarters
        int firstBar;
        double firstBeat;
    };

    const Span& spanForQuarter (double quarterPosition) const;

    std::vector<Span> spans;
};
} // namespace arakit
