/*
 * Completes the host's position of each block, field by field, into a snapshot. The order matters:
 * time comes first, tempo needs the time, the musical position needs both, and bar start and bar
 * number build on the position and the signature. Each finished snapshot is kept as the basis for
 * the next block, while the time and position last given by the host serve as an anchor for
 * deriving a tempo. One set of flags marks the fields that hold a value, the other those taken
 * from the host. A capture starts with reset.
 */
#include "model/timeline/TransportSnapshotBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double epsilon = 1e-7;          ///< quarter notes; absorbs host rounding of bar starts
constexpr double slowestDerivedBpm = 1.0; ///< derived tempi must lie strictly between these
constexpr double fastestDerivedBpm = 1000.0;
constexpr int64_t largestBarNumber = std::numeric_limits<int32_t>::max();

// 6/8 gives 6 * 4 / 8 = 3 quarter notes. The fallback of 4 keeps the divisions by the bar length
// away from zero.
double barLengthInQuarters (int32_t numerator, int32_t denominator)
{
    return numerator > 0 && denominator > 0 ? numerator * 4.0 / denominator : 4.0;
}

/** A bar number computed in double precision, kept inside the int32 range so that a
    position far out on the timeline cannot overflow it. */
int32_t toBarNumber (double value)
{
    // The clamp has to precede the cast, as converting a double outside the int32 range is
    // undefined behaviour.
    const auto limit = static_cast<double> (largestBarNumber);
    return static_cast<int32_t> (std::clamp (value, -limit, limit));
}
} // namespace

void TransportSnapshotBuilder::reset (double newSampleRate, double newCaptureStartSeconds) noexcept
{
    sampleRate = newSampleRate;
    captureStartSeconds = newCaptureStartSeconds;
    last.reset();
    anchorSeconds.reset();
    anchorPpq.reset();
    barOffset.reset();
    hostTimeSigSeen = false;
}

std::optional<TransportSnapshot> TransportSnapshotBuilder::build (const RawTransportPosition& position,
                                                                  int64_t framesBefore) noexcept
{
    TransportSnapshot s;
    uint32_t valid = 0, host = 0;

    // Time.
    if (position.timeSamples.has_value())
    {
        s.timeSamples = *position.timeSamples;

        if (position.timeSeconds.has_value())
        {
            s.timeSeconds = *position.timeSeconds;
            valid |= TransportSnapshot::timeSecondsBit | TransportSnapshot::timeSamplesBit;
            host |= TransportSnapshot::timeSecondsBit | TransportSnapshot::timeSamplesBit;
        }
        else if (sampleRate > 0.0)
        {
            // Only the samples get the host flag, since the seconds are computed: sample 96000 at
            // 48000 Hz is 2 s.
            s.timeSeconds = static_cast<double> (*position.timeSamples) / sampleRate;
            valid |= TransportSnapshot::timeSecondsBit | TransportSnapshot::timeSamplesBit;
            host |= TransportSnapshot::timeSamplesBit;
        }
        else
        {
            return std::nullopt;
        }
    }
    else
    {
        s.timeSamples = 0;

        if (position.timeSeconds.has_value())
        {
            s.timeSeconds = *position.timeSeconds;
            valid |= TransportSnapshot::timeSecondsBit;
            host |= TransportSnapshot::timeSecondsBit;
        }
        else if (sampleRate > 0.0)
        {
            // Without any host time, the captured frames are the clock: 24000 frames at 48000 Hz
            // into a capture that began at 10 s give 10.5 s.
            s.timeSeconds = static_cast<double> (framesBefore) / sampleRate + captureStartSeconds;
            valid |= TransportSnapshot::timeSecondsBit;
        }
        else
        {
            return std::nullopt;
        }
    }

    // Tempo: the host's, else derived from the quarter-note advance since the anchor,
    // else carried on from the previous snapshot.
    std::optional<double> bpm;

    // A host tempo of zero or below counts as missing.
    if (position.bpm.has_value() && *position.bpm > 0.0)
    {
        bpm = *position.bpm;
        valid |= TransportSnapshot::bpmBit;
        host |= TransportSnapshot::bpmBit;
    }
    else
    {
        // This must run before the anchor moves to the present block further down, or both
        // differences would be zero. From 10 s at quarter 20 to 10.5 s at quarter 21 the tempo is
        // 1 * 60 / 0.5 = 120 BPM.
        if (position.ppqPosition.has_value() && anchorSeconds.has_value() && anchorPpq.has_value())
        {
            const auto dt = s.timeSeconds - *anchorSeconds;
            const auto dq = *position.ppqPosition - *anchorPpq;

            // A transport that stands still or jumps back says nothing about the tempo, so the
            // previous one is carried on instead.
            if (dt > 0.0 && dq > 0.0)
            {
                const auto derived = dq * 60.0 / dt;

                if (derived > slowestDerivedBpm && derived < fastestDerivedBpm)
                    bpm = derived;
            }
        }

        if (! bpm.has_value() && last.has_value())
            bpm = last->bpm;

        if (bpm.has_value())
            valid |= TransportSnapshot::bpmBit;
    }

    // Time signature.
    if (position.timeSigNumerator.has_value() && position.timeSigDenominator.has_value()
        && *position.timeSigNumerator > 0 && *position.timeSigDenominator > 0)
    {
        s.timeSigNumerator = *position.timeSigNumerator;
        s.timeSigDenominator = *position.timeSigDenominator;
        // Stays set until reset: from here on the signature carried from block to block stems from
        // the host and may overrule a host bar start.
        hostTimeSigSeen = true;
        valid |= TransportSnapshot::timeSignatureBit;
        host |= TransportSnapshot::timeSignatureBit;
    }
    else
    {
        // The signature always counts as valid, but lacks the host flag when it is carried on or
        // assumed.
        s.timeSigNumerator = last.has_value() ? last->timeSigNumerator : 4;
        s.timeSigDenominator = last.has_value() ? last->timeSigDenominator : 4;
        valid |= TransportSnapshot::timeSignatureBit;
    }

    // Musical position; a host position becomes the anchor even when no snapshot results.
    std::optional<double> ppq;

    if (position.ppqPosition.has_value())
    {
        ppq = *position.ppqPosition;
        valid |= TransportSnapshot::ppqPositionBit;
        host |= TransportSnapshot::ppqPositionBit;
        anchorSeconds = s.timeSeconds;
        anchorPpq = *position.ppqPosition;
    }
    else if (last.has_value() && bpm.has_value() && s.timeSeconds >= last->timeSeconds)
    {
        // Advances at this block's tempo: from quarter 20, half a second at 120 BPM leads to 21.
        // After a jump back in time this branch is not taken, so the block yields no snapshot.
        ppq = last->ppqPosition + (s.timeSeconds - last->timeSeconds) / 60.0 * *bpm;
        valid |= TransportSnapshot::ppqPositionBit;
    }

    // A first block with a position but no tempo ends here, yet its anchor remains, so the next
    // block can derive a tempo. The previous snapshot also stays untouched.
    if (! bpm.has_value() || ! ppq.has_value())
        return std::nullopt;

    s.bpm = *bpm;
    s.ppqPosition = *ppq;

    const auto barLength = barLengthInQuarters (s.timeSigNumerator, s.timeSigDenominator);
    const bool sameSignature = last.has_value()
                               && last->timeSigNumerator == s.timeSigNumerator
                               && last->timeSigDenominator == s.timeSigDenominator;
    const auto previousBarLength = last.has_value()
                                       ? barLengthInQuarters (last->timeSigNumerator, last->timeSigDenominator)
                                       : 4.0;

    // Bar start: the host's unless it contradicts a time signature the host gave.
    const auto plainBarStart = [&] { return std::floor ((s.ppqPosition + epsilon) / barLength) * barLength; };
    // While no host signature has been seen, 4/4 is a mere assumption and cannot contradict the
    // host. Afterwards, a bar start at 0 for position 5 in 4/4 is refused, because 5 lies beyond a
    // bar of 4 quarter notes.
    const auto hostBarStartUsable = position.ppqLastBarStart.has_value()
                                    && ! (hostTimeSigSeen
                                          && (s.ppqPosition - *position.ppqLastBarStart < -epsilon
                                              || s.ppqPosition - *position.ppqLastBarStart >= barLength + epsilon));

    if (hostBarStartUsable)
    {
        s.ppqBarStart = *position.ppqLastBarStart;
        valid |= TransportSnapshot::ppqBarStartBit;
        host |= TransportSnapshot::ppqBarStartBit;
    }
    else
    {
        const auto barsAfter = [&] (double from) { return std::max (0.0, std::floor ((s.ppqPosition + epsilon - from) / barLength)); };

        // Counting on from the previous bar keeps bars in phase after a signature change, where
        // they need not fall on multiples of the bar length. A position before that bar means a
        // jump back and uses the plain grid from quarter 0.
        if (last.has_value() && s.ppqPosition >= last->ppqBarStart - epsilon)
        {
            const auto previousStart = last->ppqBarStart;

            if (sameSignature)
            {
                // From a bar at 4 in 4/4, position 12.5 is two whole bars further, so its bar
                // starts at 12.
                s.ppqBarStart = previousStart + barsAfter (previousStart) * barLength;
            }
            else
            {
                // The new signature starts where the previous bar ends.
                const auto previousEnd = previousStart + previousBarLength;
                // With a 4/4 bar at 0 and a change to 3/4, position 7.5 gives 4 + 1 * 3 = 7. A
                // change seen before the previous bar has ended uses the plain grid.
                s.ppqBarStart = s.ppqPosition < previousEnd - epsilon ? plainBarStart()
                                                                      : previousEnd + barsAfter (previousEnd) * barLength;
            }
        }
        else
        {
            s.ppqBarStart = plainBarStart();
        }

        valid |= TransportSnapshot::ppqBarStartBit;
    }

    // Bar number, counted on from the previous snapshot where possible.
    const auto plainBarNumber = [&] { return std::max (0.0, std::floor ((s.ppqBarStart + epsilon) / barLength)) + 1.0; };

    if (last.has_value())
    {
        const auto d = s.ppqBarStart - last->ppqBarStart;
        const auto previous = static_cast<double> (last->barNumber);

        // Within one signature, a start 8 quarters further in 4/4 adds 2, and any move forward
        // adds at least 1. Across a change the previous bar is taken off first: from bar 1 in 4/4
        // at 0 to a 3/4 bar at 7, the number is 1 + 1 + (7 - 4) / 3 = 3. A move backwards numbers
        // afresh from quarter 0.
        if (std::abs (d) <= epsilon)
            s.barNumber = last->barNumber;
        else if (d > 0.0 && sameSignature)
            s.barNumber = toBarNumber (previous + std::max (1.0, std::round (d / barLength)));
        else if (d > 0.0)
            s.barNumber = toBarNumber (previous + 1.0 + std::max (0.0, std::round ((d - previousBarLength) / barLength)));
        else
            s.barNumber = toBarNumber (plainBarNumber());
    }
    else
    {
        s.barNumber = toBarNumber (plainBarNumber());
    }

    // The host's bar count, shifted so that it continues the numbering of the first block.
    if (position.barCount.has_value())
    {
        const auto count = *position.barCount;
        int64_t offset = 0;

        // The offset is fixed by the first block that has a host count, and later blocks reuse it:
        // own bar 5 with host count 4 gives 1, so host count 6 becomes bar 7. The builtin returns
        // true on overflow, which leaves the offset empty for a later block to set.
        if (! barOffset.has_value() && ! __builtin_sub_overflow (static_cast<int64_t> (s.barNumber), count, &offset))
            barOffset = offset;

        int64_t shifted = 0;

        // If the sum overflows or leaves the range, the number counted above stands and the host
        // flag stays off.
        if (barOffset.has_value() && ! __builtin_add_overflow (count, *barOffset, &shifted)
            && shifted >= -largestBarNumber && shifted <= largestBarNumber)
        {
            s.barNumber = static_cast<int32_t> (shifted);
            host |= TransportSnapshot::barNumberBit;
        }
    }

    valid |= TransportSnapshot::barNumberBit;

    s.validFlags = valid;
    s.hostFlags = host;
    // Stored after the shift, so the next block counts on from the number that was handed out.
    last = s;
    return s;
}
