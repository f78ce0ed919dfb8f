/*
 * Converts between quarter positions, bar indices and beats where the bar signature may change
 * along the way. The constructor sorts the signatures into spans, each storing the bar and beat
 * reached at its start; a query then finds its span by binary search and calculates linearly from
 * there. At least one span exists, since empty input becomes 4/4 at position 0. Positions before
 * the first span are extrapolated from it and can give negative bars and beats.
 */
#include "platform/arakit/BarSignaturesConverter.h"

#include <algorithm>
#include <cmath>

namespace arakit
{
namespace
{
    // Positions that differ by less than this many quarters count as the same, so that a
    // bar line computed in floating point is not taken for the end of the bar before.
    constexpr double positionTolerance = 1.0e-9;

    // Needs the spans in ascending order of the key. A value before the first span also gives
    // index 0, which is valid only because the spans are not empty.
    template <typename Spans, typename Key>
    size_t lastSpanStartingAtOrBefore (const Spans& spans, double value, Key key)
    {
        const auto next = std::upper_bound (spans.begin(), spans.end(), value,
                                            [&] (double v, const auto& span) { return v < key (span); });
        return next == spans.begin() ? 0 : static_cast<size_t> (std::distance (spans.begin(), next) - 1);
    }
} // namespace

BarSignaturesConverter::BarSignaturesConverter (std::vector<ContentBarSignature> barSignatures)
{
    // Stable, so that signatures at one position keep their given order and the later one wins
    // below.
    std::stable_sort (barSignatures.begin(), barSignatures.end(),
                      [] (const ContentBarSignature& a, const ContentBarSignature& b) { return a.position < b.position; });
    if (barSignatures.empty())
        barSignatures.push_back ({ 4, 4, 0.0 });

    for (auto signature : barSignatures)
    {
        // A value below 1 would give a bar length of zero or less, or a division by zero.
        signature.numerator = signature.numerator >= 1 ? signature.numerator : 4;
        signature.denominator = signature.denominator >= 1 ? signature.denominator : 4;
        // Measured in quarters: 6/8 gives 6 * 4 / 8 = 3.
        const double barLength = signature.numerator * 4.0 / signature.denominator;

        if (! spans.empty() && signature.position - spans.back().signature.position < positionTolerance)
        {
            // The span's firstBar and firstBeat stay, as they depend only on the spans before it.
            spans.back().signature = signature; // the later of two signatures at one position counts
            spans.back().barLength = barLength;
            continue;
        }

        int firstBar = 0;
        double firstBeat = 0.0;
        if (! spans.empty())
        {
            const auto& previous = spans.back();
            const auto quarters = signature.position - previous.signature.position;
            // A change inside a bar cuts that bar short and starts a new one: after 10 quarters of
            // 4/4, ceil (2.5) makes the new span begin at bar 3.
            firstBar = previous.firstBar + static_cast<int> (std::ceil (quarters / previous.barLength - positionTolerance));
            // Beats count denominator units and are not rounded: 3 quarters of 6/8 add 6 beats.
            firstBeat = previous.firstBeat + quarters * previous.signature.denominator / 4.0;
        }

        spans.push_back ({ signature, barLength, firstBar, firstBeat });
    }
}

BarSignaturesConverter::BarSignaturesConverter (const HostContentReader<ContentBarSignature>& reader)
    : BarSignaturesConverter (reader.getAllEvents())
{
}

const BarSignaturesConverter::Span& BarSignaturesConverter::spanForQuarter (double quarterPosition) const
{
    return spans[lastSpanStartingAtOrBefore (spans, quarterPosition + positionTolerance,
                                             [] (const Span& s) { return s.signature.position; })];
}

const ContentBarSignature& BarSignaturesConverter::getBarSignatureForQuarter (double quarterPosition) const
{
    return spanForQuarter (quarterPosition).signature;
}

int BarSignaturesConverter::getBarIndexForQuarter (double quarterPosition) const
{
    const auto& span = spanForQuarter (quarterPosition);
    // In 4/4 from 0, the tolerance puts quarter 7.9999999999 into bar 2, not bar 1.
    const auto bars = std::floor ((quarterPosition - span.signature.position) / span.barLength + positionTolerance);
    return span.firstBar + static_cast<int> (bars);
}

double BarSignaturesConverter::getQuarterForBarIndex (int barIndex) const
{
    // With 4/4 from 0 and a change at quarter 10, bar 3 starts at 10, not 12.
    const auto& span = spans[lastSpanStartingAtOrBefore (spans, barIndex, [] (const Span& s) { return static_cast<double> (s.firstBar); })];
    return span.signature.position + (barIndex - span.firstBar) * span.barLength;
}

double BarSignaturesConverter::getBeatForQuarter (double quarterPosition) const
{
    const auto& span = spanForQuarter (quarterPosition);
    return span.firstBeat + (quarterPosition - span.signature.position) * span.signature.denominator / 4.0;
}

double BarSignaturesConverter::getQuarterForBeat (double beatPosition) const
{
    const auto& span = spans[lastSpanStartingAtOrBefore (spans, beatPosition + positionTolerance,
                                                         [] (const Span& s) { return s.firstBeat; })];
    // In a 6/8 span whose firstBeat is 6, beat 9 lies 3 * 4 / 8 = 1.5 quarters after the span's
    // start.
    return span.signature.position + (beatPosition - span.firstBeat) * 4.0 / span.signature.denominator;
}
} // namespace arakit
