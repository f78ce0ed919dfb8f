#pragma once

#include "base/OrderedListenerList.h"
#include "model/core/MusicU.h"
#include "model/timeline/SnappingInterface.h"
#include "model/timeline/SnappingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace arakit
{
class MusicalContext;
}

namespace juce
{
class UndoManager;
}

/** The per-document model of musical time: conversions between seconds and quarter
    notes, bar and beat lines, key signatures, the snap choice and the snapping of times
    to a grid, and the export of a track as a Standard MIDI File.

    An abstract base: the ARA timeline takes its data from the host's musical context,
    the non-ARA timeline rebuilds it from the transport recorded during capture. The
    per-document state owns the one instance; views hold references to it.

    Message thread only. Listeners are told synchronously, in registration order.
*/
class SongDataModel : public SnappingInterface
{
public:
    /** A key signature in force from `time` on. */
    struct KeySignature
    {
        double time = 0.0;    ///< seconds
        std::string keyName;  ///< root name, with "m" for a key with a minor third ("C", "Am")
        std::string modeName; ///< root name with the mode ("C", "Am", "D Dorian")
        MusicU::BasicKeyType keyType = MusicU::Sharps;
    };

    /** The key in force when nothing else is known: C major from time 0 ("C", "C Ionion"). */
    static KeySignature DefaultKeySignature();

    /** One beat line of GetBeatsInRange. */
    struct BarInfo
    {
        int32_t bar = 0;            ///< 1-based bar number
        double time = 0.0;          ///< seconds
        int32_t beat = 0;           ///< 1-based beat in the bar; 1 marks a bar line
        int32_t signatureValue = 0; ///< the bar's numerator (non-ARA) or denominator (ARA)
    };

    /** Options of WriteMidiWithMeta; the note editor passes these defaults. */
    struct MidiExportOptions
    {
        int32_t ticksPerQuarterNote = 960; ///< file resolution (ARA writer)
        int32_t startBar = 1;              ///< 1-based bar the notes are placed at (ARA writer)
        bool applyStartBar = true;         ///< enables startBar (ARA writer)
        bool extraFlag = true;             ///< read by neither writer
        bool includeKeySignatures = true;  ///< write key-signature events (ARA writer)
    };

    /** Observers of the timeline; every notification has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The tempo, bar and beat data were rebuilt. */
        virtual void onBeatsChanged() {}
        /** SetSnapToNoteValue stored a new snap choice. */
        virtual void onSnappingChanged() {}
        /** The key signatures were read again. */
        virtual void onKeySignaturesChanged() {}
    };

    SongDataModel();
    ~SongDataModel() override;

    SongDataModel (const SongDataModel&) = delete;
    SongDataModel& operator= (const SongDataModel&) = delete;

    //==============================================================================
    virtual SnappingValue GetSnapping() const;

    /** Resolves a requested value: 7 gives 4, 6 gives the current value, and 1 then gives 3. */
    virtual SnappingValue GetSnappingSetting (SnappingValue v);

    /** The time in seconds moved onto the grid of `v`; unchanged for values without a grid.
        `closeness` is passed only to SnapIfCloseToBar. Allocates nothing. */
    virtual float SnapTimeToSnapping (double seconds, SnappingValue v, double closeness);

    /** Sets the current value and its note value. Not undoable; the undo manager is
        accepted and not used, and no listener is told. */
    virtual void SetSnapping (SnappingValue v, juce::UndoManager* undoManager);

    /** The number of grid cells of `v` in a bar of `beatsPerBar` beats. */
    virtual int GetSnappingAsNumBarSubdivisions (int beatsPerBar, SnappingValue v);

    /** The length in seconds of one grid cell of `v` in the bar at `seconds`. */
    virtual float GetSnappingDivisionLength (double seconds, SnappingValue v);

    /** Whether the current snapping moves times onto a grid of one fixed note value:
        false when snapping is off, flagged or only snaps near bar lines. */
    bool HasFixedSnapGrid();

    virtual double SnapIfCloseToBar (double seconds, double closeness);
    virtual bool IsShowingGrid() const;
    virtual void SetShowGrid (bool shouldShowGrid);
    virtual float GetGlobalBpm();

    /** The range in seconds widened to whole bars, as (begin, end). */
    virtual std::pair<double, double> GetBeginEndBarTimes (double start, double end) = 0;

    /** Clears `out` and fills it with the beat lines of the range in time order. */
    virtual void GetBeatsInRange (double start, double end, bool barsOnly, bool wholeBars, std::vector<BarInfo>& out) = 0;

    virtual const KeySignature& GetKeySignatureAtTime (double seconds) = 0;

    /** The ARA musical context the timeline follows; none outside ARA. */
    virtual arakit::MusicalContext* GetMusicalContext();

    /** Writes `notes` as a Standard MIDI File with a meta track first.

        `notes` holds timestamps in seconds on the song timeline; they are rewritten in
        place to ticks, so the caller must not share the sequence during the call.
        [start, end] is the export range in seconds. The file is written beside the
        target and replaces it only when complete; returns false (and logs the reason)
        when it could not be written, in which case an existing file is left as it was.
    */
    virtual bool WriteMidiWithMeta (const juce::File& file, juce::MidiMessageSequence& notes,
                                    double start, double end, const MidiExportOptions& options) = 0;

    virtual double secondsToQuarterNotes (double seconds) const = 0;
    virtual double quarterNotesToSeconds (double quarterNotes) const = 0;

    //==============================================================================
    /** Stores a snap choice (its length in quarter notes, flag and label), derives the
        snap value from it and tells every listener onSnappingChanged. */
    void SetSnapToNoteValue (std::optional<zelk::NoteValue> length, bool flag, juce::String label);

    const std::optional<zelk::NoteValue>& GetSnapNoteValue() const noexcept { return snapNoteValue; }
    const juce::String& GetSnapLabel() const noexcept { return snapLabel; }
    bool GetSnapFlag() const noexcept { return snapFlag; }

    /** A listener is held once; one removed during a notification is not called again in it. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    /** How SnapTimeToSnapping rounds; fixed at construction. */
    struct SnapSettings
    {
        int32_t roundingMode = 0; ///< 0 nearest, 1 down, 2 up, anything else: no rounding
        double strength = 1.0;    ///< fraction of the way from the time to the grid point
        double gridOffset = 0.0;  ///< origin of the grid, quarter notes
        double swing = 0.0;       ///< 0 or less: no swing
        double swingPeriod = 0.5; ///< quarter notes; 0 or less counts as 0.5
    };

    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.call (std::forward<Callback> (callback));
    }

    std::vector<KeySignature> keySignatures;
    std::function<double (double)> secondsToQuarters;
    std::function<double (double)> quartersToSeconds;
    SnapSettings snapSettings;
    bool showGrid = true;
    SnappingValue snapping = snapEighth;
    juce::String snapLabel;
    std::optional<zelk::NoteValue> snapNoteValue;
    bool snapFlag = false;

private:
    lyrax::OrderedListenerList<Listener> listeners;
};
