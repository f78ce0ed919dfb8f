#pragma once

#include "model/timeline/RawTransportPosition.h"
#include "model/timeline/TransportSnapshot.h"

#include <cstdint>
#include <optional>

/** Turns the host's position of each block played during a capture into a
    TransportSnapshot, filling what the host leaves out from the blocks before: the time
    from the captured frames, the tempo from the quarter-note advance or the previous
    snapshot, the musical position from the previous snapshot's tempo, the bar start and
    bar number from the time signature (4/4 when none is known).

    Owned by the non-ARA renderer and used on the audio thread; allocates nothing. The
    message thread resets it only while no capture uses it.
*/
class TransportSnapshotBuilder
{
public:
    /** Starts a capture: the renderer's sample rate and the host time of its first block;
        forgets everything else. */
    void reset (double newSampleRate, double newCaptureStartSeconds) noexcept;

    /** The snapshot of one block, or none when its time, tempo or musical position cannot
        be established. `framesBefore` is the number of frames captured before the block. */
    std::optional<TransportSnapshot> build (const RawTransportPosition& position, int64_t framesBefore) noexcept;

private:
    double sampleRate = 0.0;
    double captureStartSeconds = 0.0;
    std::optional<TransportSnapshot> last; ///< the last snapshot built
    std::optional<double> anchorSeconds;   ///< time of the last block with a host ppq position
    std::optional<double> anchorPpq;       ///< that block's ppq position
    std::optional<int64_t> barOffset;      ///< own bar number minus the host's bar count
    bool hostTimeSigSeen = false;
};
