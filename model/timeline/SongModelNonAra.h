#pragma once

#include "model/timeline/NonAraTimelineMaps.h"
#include "model/timeline/SongDataModel.h"
#include "model/timeline/TransportSnapshot.h"

#include <cstdint>
#include <vector>

/** The song timeline without ARA, rebuilt from the transport snapshots recorded during
    capture: its tempo, meter and bar maps are a NonAraTimelineMaps value, made anew from
    the snapshots whenever they change (see there for how unusable values are read). With
    no snapshots it answers 120 BPM in 4/4 from time 0.

    A snapshot whose time lies beyond 1e7 s, or whose position or bar start lies beyond
    1e8 quarter notes (or is not a number), is left out when it is captured or restored:
    every time and tick derived from the rest stays in range.

    Message thread only. The lookups cache the last index they found, so even the const
    queries must not run on two threads at once.
*/
class SongModelNonAra : public SongDataModel
{
public:
    using TempoSegment = NonAraTimelineMaps::TempoSegment;
    using MeterSegment = NonAraTimelineMaps::MeterSegment;
    using BarMapInfo = NonAraTimelineMaps::BarMapInfo;

    /** The highest bar number the bar map counts to. */
    static constexpr int32_t largestBarNumber = NonAraTimelineMaps::largestBarNumber;

    SongModelNonAra();
    ~SongModelNonAra() override;

    //==============================================================================
    /** Merges the snapshots of a capture: sorts by time, keeps one per microsecond (the
        later wins), rebuilds the maps and tells listeners onBeatsChanged. Snapshots whose
        time or musical position is out of range are left out. An empty list changes nothing. */
    void SetCapturedTransportEvents (const std::vector<TransportSnapshot>& events);

    /** Makes the maps anew from the snapshots, then tells every listener onBeatsChanged. */
    void RebuildCaches();

    /** Replaces what the plug-in state saved: the snapshots, the key signatures and the
        MIDI resolution (960 when outside 1 .. 32767); then rebuilds as RebuildCaches. */
    void RestoreState (std::vector<TransportSnapshot> savedSnapshots, std::vector<KeySignature> savedKeySignatures,
                       KeySignature savedDefaultKeySignature, int32_t savedTicksPerQuarterNote);

    const std::vector<TransportSnapshot>& GetSnapshots() const noexcept { return snapshots; }
    const std::vector<KeySignature>& GetKeySignatures() const noexcept { return nonAraKeySignatures; }
    const KeySignature& GetDefaultKeySignature() const noexcept { return defaultKeySignature; }
    int32_t GetTicksPerQuarterNote() const noexcept { return ticksPerQuarterNote; }

    /** The maps, made first when they no longer match the snapshots. */
    const NonAraTimelineMaps& GetMaps() const;
    const std::vector<TempoSegment>& GetTempoSegments() const { return GetMaps().getTempoSegments(); }
    const std::vector<MeterSegment>& GetMeterSegments() const { return GetMaps().getMeterSegments(); }
    const std::vector<BarMapInfo>& GetBarMap() const { return GetMaps().getBarMap(); }

    /** Quarter notes at a time; 0 for every time before the first tempo segment. */
    double computeBeatsFromTime (double seconds) const;

    /** The meter in force at a time: the first segment up to its start, 4/4 without any. */
    const MeterSegment& meterAtTime (double seconds) const;

    /** Adds the time signatures and tempi of the song to `metaTrack` at their ticks
        (960 per quarter note by default) counted from `startTick`; at tick 0 the first
        time signature, then the first tempo. A later event of the same kind at the same
        tick replaces the earlier one. */
    void buildMidiTempoAndTimeSigMeta (juce::MidiMessageSequence& metaTrack, int64_t startTick) const;

    //==============================================================================
    std::pair<double, double> GetBeginEndBarTimes (double start, double end) override;
    void GetBeatsInRange (double start, double end, bool barsOnly, bool wholeBars, std::vector<BarInfo>& out) override;
    const KeySignature& GetKeySignatureAtTime (double seconds) override;
    float GetSnappingDivisionLength (double seconds, SnappingValue v) override;

    /** Writes the notes on this timeline from `start` on; `end` and `options` are not used. */
    bool WriteMidiWithMeta (const juce::File& file, juce::MidiMessageSequence& notes,
                            double start, double end, const MidiExportOptions& options) override;

    double secondsToQuarterNotes (double seconds) const override;
    double quarterNotesToSeconds (double quarterNotes) const override;

private:
    int64_t secondsToTicks (double seconds) const;

    std::vector<TransportSnapshot> snapshots;

    // Made from snapshots on demand, by const queries too.
    mutable NonAraTimelineMaps maps;
    mutable bool mapsValid = false;

    std::vector<KeySignature> nonAraKeySignatures;
    KeySignature defaultKeySignature;
    int32_t ticksPerQuarterNote = 960;
};
