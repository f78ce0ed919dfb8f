#pragma once

#include "model/timeline/BarSignatureMap.h"

#include <vector>

namespace arakit
{
class MusicalContext;
}

namespace zelk
{
/** One segment of the ARA timeline's own tempo map: from `time` on the song runs at
    `bpm`, and has reached `quarter` quarter notes at `time`. */
struct TempoSeg
{
    double time = 0.0;    ///< seconds
    double quarter = 0.0; ///< quarter notes
    double bpm = 120.0;
};

/** The tempo map and bar list of a host's musical context, read once when the ARA song
    timeline selects the context (and again when the host changes its timing), so that
    snapping converts times without asking the host.

    The tempo map starts at quarter 0 at its first segment. It is never empty once
    built: without usable host tempo entries it holds 120 BPM from time 0. Message
    thread; the conversions may be called from any thread that owns the adapter.
*/
class TimeSnapperARAAdapter
{
public:
    /** The context is not owned and must be alive whenever the maps are built. */
    explicit TimeSnapperARAAdapter (arakit::MusicalContext& musicalContext);

    /** Rebuilds the tempo map from the host's tempo entries (tempoPairsFromARA); a tempo
        below 1e-6 BPM counts as 1e-6 BPM. */
    void buildTempoMapFromARA();

    /** Rebuilds the bar list from the host's bar signatures, sorted by position. */
    void buildBarsFromARA();

    const std::vector<TempoSeg>& getTempoMap() const noexcept { return tempoMap; }
    const std::vector<BarSignatureMap::TimePoint>& getBars() const noexcept { return bars; }

    /** Seconds to quarter notes: clamped into the segment that holds the time, the last
        segment extrapolating without limit (and a lone segment also backwards). */
    double secondsToQuarters (double seconds) const;

    /** Quarter notes to seconds along the segment that holds the quarter, unclamped. */
    double quartersToSeconds (double quarters) const;

private:
    arakit::MusicalContext& context;
    std::vector<TempoSeg> tempoMap;
    std::vector<BarSignatureMap::TimePoint> bars;
};
} // namespace zelk
