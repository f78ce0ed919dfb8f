#pragma once

#include "model/timeline/SongDataModel.h"
#include "model/timeline/TransportSnapshot.h"

#include <cstdint>
#include <vector>

/** The song timeline without ARA, rebuilt from the transport snapshots recorded during
    capture: a tempo map, a meter map and a numbered bar map. With no snapshots it answers
    120 BPM in 4/4 from time 0.

    A tempo or meter takes effect at the start of the bar that holds the block where it
    was seen. Values that cannot be used are replaced where they are read: a tempo outside
    1 .. 1000 BPM (or not a number) counts as 120, a numerator outside 1 .. 64 or a
    denominator that is not a power of two up to 64 counts as 4, and bar numbers are
    limited to largestBarNumber, so a damaged snapshot cannot make the bar map grow
    without bound. A snapshot whose time lies beyond 1e7 s, or whose position or bar start
    lies beyond 1e8 quarter notes (or is not a number), is left out when it is captured or
    restored: every time and tick derived from the rest stays in range.

    Message thread only. The lookups cache the last index they found, so even the const
    queries must not run on two threads at once.
*/
class SongModelNonAra : public SongDataModel
{
public:
    struct TempoSegment
    {
        double startSeconds = 0.0;
        double bpm = 120.0;
        double startQuarters = 0.0; ///< quarter position at startSeconds
    };

    struct MeterSegment
    {
        double startSeconds = 0.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
    };

    struct BarMapInfo
    {
        int32_t barNumber = 1; ///< 1-based
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
        double bpm = 120.0;
    };

    /** The highest bar number the bar map counts to. */
    static constexpr int32_t largestBarNumber = 100000;

    SongModelNonAra();
    ~SongModelNonAra() override;

    //==============================================================================
    /** Merges the snapshots of a capture: sorts by time, keeps one per microsecond (the
        later wins), rebuilds the maps and tells listeners onBeatsChanged. Snapshots whose
        time or musical position is out of range are left out. An empty list changes nothing. */
    void SetCapturedTransportEvents (const std::vector<TransportSnapshot>& events);

    /** Rebuilds the tempo segments, meter segments and bar map, then tells every listener
        onBeatsChanged. */
    void RebuildCaches();

    /** Replaces what the plug-in state saved: the snapshots, the key signatures and the
        MIDI resolution (960 when outside 1 .. 32767); then rebuilds as RebuildCaches. */
    void RestoreState (std::vector<TransportSnapshot> snapshots, std::vector<KeySignature> keySignatures,
                       KeySignature defaultKeySignature, int32_t ticksPerQuarterNote);

    const std::vector<TransportSnapshot>& GetSnapshots() const noexcept { return m_snapshots; }
    const std::vector<KeySignature>& GetKeySignatures() const noexcept { return m_nonAraKeySignatures; }
    const KeySignature& GetDefaultKeySignature() const noexcept { return m_defaultKeySignature; }
    int32_t GetTicksPerQuarterNote() const noexcept { return m_ticksPerQuarterNote; }

    /** The derived maps, rebuilt first when they no longer match the snapshots. */
    const std::vector<TempoSegment>& GetTempoSegments() const;
    const std::vector<MeterSegment>& GetMeterSegments() const;
    const std::vector<BarMapInfo>& GetBarMap();

    //==============================================================================
    void rebuildTempoSegments() const;
    void rebuildMeterSegments() const;
    void rebuildBarMap();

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
    void invalidateCaches();
    double tempoAtTimeForBars (double seconds) const;
    int64_t secondsToTicks (double seconds) const;

    std::vector<TransportSnapshot> m_snapshots;

    // Derived from m_snapshots; rebuilt on demand by const queries too.
    mutable std::vector<TempoSegment> m_tempoSegments;
    mutable bool m_tempoSegmentsValid = false;
    mutable int32_t m_tempoLookupIndex = -1;
    mutable int32_t m_barTempoLookupIndex = -1;
    mutable std::vector<MeterSegment> m_meterSegments;
    mutable bool m_meterSegmentsValid = false;
    mutable int32_t m_meterLookupIndex = -1;
    std::vector<BarMapInfo> m_barMap;
    bool m_barMapValid = false;

    std::vector<KeySignature> m_nonAraKeySignatures;
    KeySignature m_defaultKeySignature;
    int32_t m_ticksPerQuarterNote = 960;

    static const MeterSegment fallback;
};
