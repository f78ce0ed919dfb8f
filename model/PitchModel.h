#pragma once

#include "analysis/DrumTranscription.h"
#include "base/OrderedListenerList.h"
#include "model/AnalysisResultsDataCache.h"
#include "model/InstrumentProfiles.h"
#include "model/LyraxDerodDisplayGeometry.h"
#include "model/PitchModelDocControllerCallbacks.h"
#include "model/PitchModelInterface.h"
#include "model/PitchModelListener.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SpectrogramGaborator;

/** The tracks of one document: which tracks exist, how each is named, shown, analysed and
    mixed, the analysis results of their clips, and who must hear of every change.

    The tracks live in `state`, a tree of type PitchViewer with one PitchGroup child per
    track (the ARA archive saves a copy of it; SetState rebuilds the tracks from one). A
    track is found by its GroupName ignoring case, or by its index among the children.
    Track names never contain "|": a layer name is the track name, "|", the clip name and
    optionally ":" and a kind ("spec", "pitch", "midi", "onset"), and every lookup by
    name uses the part before the first "|".

    A clip is known only by name: inside the AnalysisKey of its cached results and inside
    layer names. Beside the tree the model keeps track colours and per-track drum-class
    thresholds (both keyed by exact name and not saved), its instrument profiles, the
    display geometry and the note clipboard.

    Owned by the document's GlobalState. Everything here runs on the message thread, and
    every change is announced synchronously to the listeners in registration order. The
    only lock is the results cache's own mutex, never held while listeners or the
    document owner are called.
*/
class PitchModel : public PitchModelInterface
{
public:
    using LayerType = PitchModelLayerType;
    using AlgoParamId = PitchModelAlgoParamId;
    using OtherParamId = PitchModelOtherParamId;
    using Listener = PitchModelListener;

    /** Where stored note results come from. Fresh results clear the track's NotesEdited
        flag and are re-decoded with the track's current settings; restored results keep
        their saved notes. */
    enum class NoteResultsOrigin : int
    {
        Analysed = 0, ///< a finished analysis, or a clone of one
        Restored = 1  ///< read back from saved state
    };

    //==============================================================================
    PitchModel();
    ~PitchModel() override;

    PitchModel (const PitchModel&) = delete;
    PitchModel& operator= (const PitchModel&) = delete;

    /** Registers a listener; adding one that is registered already does nothing. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    // Tracks

    /** Adds a track named `key` with its defaults, stores its colour and announces it.
        Nothing happens when a track of that name exists (ignoring case). A key with "|"
        is refused and logged: it could never be found again by name.
        @param showSpectrogram, showNotes, showMidi  the initial layer switches */
    void AddGroup (juce::String key, juce::String displayName, bool showSpectrogram, bool showNotes, bool showMidi,
                   juce::Colour colour);

    /** The index of the track named by the part of `name` before its first "|" (ignoring
        case), or -1; an empty name gives -1. Layer names may be passed directly. */
    int GetIndexOfGroup (juce::String name) const;

    /** The colour stored for the track's name (exact match); 0xff99a3b6 when there is
        none, red for a negative index. */
    juce::Colour GetColorForGroup (int index) const;

    // Typed getters: false or 0 for an invalid index or an absent property.
    bool IsShowingSpectrogram (int index) const;
    bool IsShowingNotes (int index) const;
    bool IsShowingMidi (int index) const;
    bool IsPlayAudioEnabled (int index) const;
    bool IsPlayMidiEnabled (int index) const;
    bool GetNotesEdited (int index) const;
    float GetMidiPlayVolume (int index) const;
    float GetMidiPlayPan (int index) const;
    float GetAudioPlayVolume (int index) const;
    float GetAudioPlayPan (int index) const;

    // Generic access by index; reads give 0, false or empty text for an invalid index,
    // writes do nothing then. Writes use no undo manager and notify no PitchModel listener
    // (the tree's own listeners hear of a real change).
    float getGroupPropertyFloat (int index, juce::Identifier property) const;
    bool getGroupPropertyBool (int index, juce::Identifier property) const;
    juce::String getGroupPropertyString (int index, juce::Identifier property) const;
    void setGroupPropertyFloat (int index, juce::Identifier property, float value);
    void setGroupPropertyBool (int index, juce::Identifier property, bool value);
    void setGroupPropertyString (int index, juce::Identifier property, juce::String value);

    /** The default sensitivity of an algorithm or profile name (ignoring case): "derod"
        0.5, "guitar dist" 0.3, any other name 0.6. */
    static float GetDefaultSensitivity (const juce::String& name);
    static float GetDefaultSensitivity (const std::string& name);

    /** Whether the track exists and its algorithm is "derod" (ignoring case). */
    bool IsDrumAnalysis (int index) const;

    /** The track's sensitivity (NoteStart); 0 for an invalid index. */
    float GetNoteStart (int index) const;

    /** The nine class thresholds stored for the track's name (exact match), in the class
        order of DrumTranscription::kClasses; the default thresholds otherwise. */
    std::array<float, DrumTranscription::kNumClasses> GetDrumClassThresholds (int index) const;

    /** The profile registered under the name (lower-cased), or null. */
    InstrumentProfile* GetInstrumentProfile (std::string name);

    /** Sends onPitchAlgoParamChanged to every listener. */
    void notifyAlgoParamChange (juce::String trackName, LayerType layer, AlgoParamId param, float value, juce::String text);

    // Notifying setters: each ignores an invalid index, writes the property when the value
    // changes and then announces it, so listeners read the new value from the model.
    void SetShowPitchBends (int index, bool show);
    void SetPlayAudio (int index, bool on);
    /** @param volume  clamped to 0 .. 2; not a number changes nothing */
    void SetMidiVolume (int index, float volume);
    /** @param pan  clamped to -1 .. 1; not a number changes nothing */
    void SetMidiPan (int index, float pan);
    void SetAudioPlayVolume (int index, float volume);
    void SetAudioPlayPan (int index, float pan);
    /** Stores the number 1.0 or 0.0. */
    void SetNotesEdited (int index, bool edited);

    //==============================================================================
    // The note clipboard
    const std::vector<NoteEvent>& GetNoteEventClipboard() const override;
    void ClearClipboard() override;
    void CopyToClipboard (const std::vector<NoteEvent*>& notes) override;

    //==============================================================================
    // Clips and their results

    /** Registers a clip: refreshes and announces its cached results with the new times,
        or clones the results of a clip of the same audio on the track, or asks the owner
        to analyse it; shows its spectrogram when the track does; then onClipAdded.
        @param timelineStart, timelineEnd  the clip on the host timeline, seconds
        @param audioStart, audioEnd        the clip's window inside the analysed audio, seconds */
    void AddClip (juce::String track, juce::String clip, double timelineStart, double timelineEnd,
                  double audioStart, double audioEnd);

    /** Announces onClipRemoved; the clip's cached results stay. */
    void RemoveClip (juce::String track, juce::String clip);

    /** Moves the clip's cached entries to the new name and announces it; nothing when the
        names are equal. */
    void RenameClip (const std::string& track, const std::string& oldClip, const std::string& newClip);

    /** Stores the colour in the clip's note results; a cached spectrogram, which carries
        the old colour, is computed again or dropped. Nothing without results or when the
        colour is unchanged. */
    void SetClipColor (const juce::String& track, const juce::String& clip, juce::Colour colour);

    /** Copies a clip's results to another track, or to another clip name on the same
        track, without announcing the note results. */
    void CopyClipResultsToTrack (const juce::String& fromTrack, const juce::String& toTrack, const juce::String& clip,
                                 const juce::String& newClip);

    /** Stores note results, re-decodes them when they were not made with the track's
        current settings (fresh results always, restored ones only without notes), applies
        the clip window and announces them unless the key's announceFlag is 0. */
    void SetPitchNoteResultsForClip (const AnalysisKey& key, std::shared_ptr<AAudioToPitch::OutputResults> results,
                                     NoteResultsOrigin origin);

    /** Stores a spectrogram; announces it when the key's announceFlag is not 0, the track
        shows spectrograms and the spectrogram is not empty. */
    void SetSpectrogramResultsForClip (const AnalysisKey& key, std::shared_ptr<SpectrogramGaborator> spectrogram);

    /** Stores under the spectrogram key of the layer name's track and clip; nothing for a
        name without a clip. */
    void SetSpectrogramResultsForClip (juce::String layerName, std::shared_ptr<SpectrogramGaborator> spectrogram);

    /** The note results of the layer name's clip, or an empty pointer. */
    std::shared_ptr<AAudioToPitch::OutputResults> GetPitchNoteResultsForClip (juce::String layerName);

    /** The clip's spectrogram, or an empty pointer. */
    std::shared_ptr<SpectrogramGaborator> GetSpectrogramResultsForClip (juce::String track, juce::String clip);

    /** Asks the owner for the spectrogram of every clip of the track that has none. */
    void RequestSpectrogramForTrackIfNotAvailable (juce::String track);

    /** Asks the owner to analyse every clip of the track that has no note results. */
    void RequestPitchNoteResultsIfNotAvailable (juce::String track);

    /** Drops the note results of the track (named ignoring case) and asks the owner to
        analyse the track again. */
    void ReAnalyzePitches (juce::String track);

    /** Re-decodes a drum clip's notes from its stored activations with the track's
        sensitivity and class thresholds, or re-splits other results by amplitude at the
        track's sensitivity. Returns whether the notes changed. The clip window is not
        applied: callers run FilterNoteEventsInSubsection after a change. */
    bool thresholdNoteEvents (std::string layerName);

    /** Applies the clip window to the clip's notes, when it has a note list and its track
        exists; nothing is announced. */
    void FilterNoteEventsInSubsection (std::string layerName);

    /** A deep copy of a note list (every note, pitch offsets included); empty for none. */
    static std::shared_ptr<NoteEventList> cloneNoteEventList (const std::shared_ptr<NoteEventList>& list);

    /** {track}, {track, clip} or {track, clip, kind}: the track before the first "|"; a
        kind only after the clip's last ":" and only when it is "spec", "pitch", "midi" or
        "onset" exactly. */
    static juce::StringArray GetLayerNameParts (const juce::String& name);

    /** Splits at the first "|" into track and clip (further bars stay in the clip); both
        empty when there is no "|" or it is the first or last character. */
    static void GetPartsOfCombinedName (const juce::String& name, juce::String& track, juce::String& clip);

    /** The name with every "|" removed. */
    static std::string SanatizeRegionSeqName (const std::string& name);
    static juce::String SanatizeRegionSeqName (const juce::String& name);

    //==============================================================================
    // Analysis settings and layer visibility

    /** Sets the track's sensitivity; with `reapply`, re-decodes every clip of the track
        from its stored activations and announces onNotesRegnerated for each changed one. */
    void SetAlgoNoteStart (int index, float value, bool reapply);

    /** Selects an instrument profile and takes its sensitivity and pitch-bend default. */
    void SetProfileName (int index, std::string name);

    /** Selects the algorithm. There is one, "derod", which is used whatever `name` says.
        @param reanalyse  drop the track's results, ask for a new analysis, show MIDI */
    void SetAlgoName (int index, std::string name, bool reanalyse);

    /** The algorithm that tracks added later get, kept in the model's canonical form of
        the name: with the one algorithm there is, every name becomes "derod". */
    void SetDefaultAlgoName (const std::string& name);
    const std::string& GetDefaultAlgoName() const noexcept { return defaultAlgoName; }

    /** Shows or hides a layer, asking for missing results before showing it; the notes
        layer of a drum track cannot be shown. Announced even when unchanged. */
    void SetLayerVisibility (int index, LayerType layer, bool visible);

    /** Switches MIDI playback; switching it on also shows the MIDI layer. */
    void SetPlayMidi (int index, bool on);

    //==============================================================================
    // Restore

    /** Replaces every track with the tracks of a saved PitchViewer tree, bringing old saved
        values forward, keeps the drum thresholds of surviving tracks not listed in
        `resetTrackNames` and announces the result (refinement resets, MIDI edit mode, one
        onGroupAdded per track). An invalid tree restores an empty model.
        @param reserved  passed by the one caller with a fixed value; it changes nothing */
    void SetState (const juce::ValueTree& savedTree, bool reserved, const juce::StringArray* resetTrackNames);

    //==============================================================================
    // What the document owners and the views reach directly

    /** The tracks: a PitchViewer root with one PitchGroup child per track. The handle
        shares the model's tree; views read it, the document owner removes tracks. */
    juce::ValueTree getState() const { return state; }

    /** The registered listeners; the document owners send their own notifications
        through it. */
    lyrax::OrderedListenerList<Listener>& getListeners() { return listeners; }

    /** Every clip's note results and spectrogram, under the cache's own mutex. */
    AnalysisResultsDataCache& getResultsCache() { return resultsCache; }

    std::shared_ptr<LyraxDerodDisplayGeometry> getDisplayGeometry() const { return displayGeometry; }

    /** Colour per track name (exact, case-sensitive); entries outlive removed tracks. */
    const std::map<juce::String, juce::Colour>& getTrackColours() const { return trackColours; }
    void setTrackColour (const juce::String& trackName, juce::Colour colour) { trackColours[trackName] = colour; }

    /** Nine class thresholds per track name (exact, case-sensitive), written by the note
        editor's refinement; a track without an entry uses the default thresholds. */
    const std::map<juce::String, std::array<float, DrumTranscription::kNumClasses>>& getDrumClassThresholdsByTrack() const
    {
        return drumClassThresholds;
    }
    void setDrumClassThresholds (const juce::String& trackName,
                                 const std::array<float, DrumTranscription::kNumClasses>& thresholds);
    void removeDrumClassThresholds (const juce::String& trackName);
    /** Moves the thresholds stored for one track name to another; nothing without any. */
    void renameDrumClassThresholds (const juce::String& oldName, const juce::String& newName);

    /** The document owner; null until it sets itself, not owned. */
    PitchModelDocControllerCallbacks* getDocControllerCallbacks() const { return docControllerCallbacks; }
    void setDocControllerCallbacks (PitchModelDocControllerCallbacks* callbacks) { docControllerCallbacks = callbacks; }

private:
    /** The one analysis algorithm: drum transcription. */
    static constexpr const char* kDrumAlgorithmName = "derod";

    juce::ValueTree state;
    InstrumentProfiles instrumentProfiles;
    lyrax::OrderedListenerList<Listener> listeners;
    std::string defaultAlgoName;
    std::vector<NoteEvent> noteClipboard;
    AnalysisResultsDataCache resultsCache;
    std::shared_ptr<LyraxDerodDisplayGeometry> displayGeometry;
    std::map<juce::String, juce::Colour> trackColours;
    std::map<juce::String, std::array<float, DrumTranscription::kNumClasses>> drumClassThresholds;
    PitchModelDocControllerCallbacks* docControllerCallbacks = nullptr;

    bool isValidIndex (int index) const;
    juce::ValueTree getGroup (int index) const;
    void notifyGroupAdded (int index);
    void setNotifyingLevel (int index, const juce::Identifier& property, float value, float minimum, float maximum,
                            void (Listener::*notification) (juce::String, float));

    AnalysisResults findResults (const AnalysisKey& key);
    bool areResultsCurrent (const AAudioToPitch::OutputResults* results, int index) const;
    static std::shared_ptr<AAudioToPitch::OutputResults> copyResults (const AAudioToPitch::OutputResults& source);
    std::shared_ptr<AAudioToPitch::OutputResults> findResultsOfSameAudio (const std::string& track, const juce::String& clip);

    static juce::ValueTree makeRestoredGroup (const juce::ValueTree& saved);
    void carryThresholdsOver (const juce::ValueTree& savedTree, const juce::StringArray* resetTrackNames);
    void removeAllTracks();
};
