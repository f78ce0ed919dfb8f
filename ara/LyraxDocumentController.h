#pragma once

#include "ara/AudioToMidiTask.h"
#include "ara/ProcessingLockInterface.h"
#include "ara/SpectrogramTask.h"
#include "ara/TaskLauncher.h"
#include "ara/UIDManager.h"
#include "base/LambdaTimer.h"
#include "model/GlobalState.h"
#include "model/PitchModel.h"
#include "model/PitchModelDocControllerCallbacks.h"
#include "platform/arakit/DocumentController.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class LyraxAraAudioSource;

namespace lyrax
{
class AraDisplayTransport;
}

/** The ARA document controller: the plug-in's side of one host document, and the
    document's GlobalState.

    It mirrors the host's arrangement in the PitchModel: every region sequence is a
    track named by lyrax::ara::TrackName, every playback region a clip named by its clip
    ID (UIDManager). Renames, moves, trims and colours follow the host; results and
    spectrograms follow their track and clip. It forwards the model's track-state
    changes to the host as content changes, and it holds the processing lock for writing
    while the host edits the document (and around a change of an audio source's sample
    access), which the renderers only try to read.

    It transcribes the clips in audio-to-MIDI tasks on threads of their own, one at a
    time, and computes their spectrograms in spectrogram tasks, up to five at once;
    none starts while the host edits. A completion timer (and the host's model updates
    and content queries) harvests the finished ones into the PitchModel, and the host
    reads each clip's drum notes as note content. When the host changes an audio
    source, or takes its samples away and gives them back, the work on it is cancelled
    and queued again.

    The factory of LyraxAraFactory.h makes one per document and the host destroys it.
    Every operation runs on the message thread except getProcessingLock (audio thread)
    and getAuditionRegionSequence (any thread).

    It writes the document's tracks and results into the host's archive and, when the
    host restores one, stages what it read until the editing cycle ends, where the
    merge matches it to the document as the host has it then.

    It makes the playback renderers of bound instances and, at the end of every editing
    cycle, brings their tracks, clips, adaptors and render lists up to date.
*/
class LyraxDocumentController : public arakit::DocumentController,
                                public GlobalState,
                                public PitchModelDocControllerCallbacks,
                                public PitchModel::Listener,
                                public ProcessingLockInterface
{
public:
    /** Results read from a document archive, waiting for the merge to find their clip. */
    struct RestoredClip
    {
        std::string clipId;     // the archive ID, re-prefixed with the current modification ID
        juce::String trackName; // sanitised, "no name" when that leaves nothing
        std::shared_ptr<AAudioToPitch::OutputResults> results;
        juce::String trackIdentity; // as archived, or the track name when none was given
    };

    /** A remembered transcription request: a track, and its clip or null for the whole
        track. */
    struct AudioToMidiTaskRequest
    {
        arakit::RegionSequence* regionSequence = nullptr;
        arakit::PlaybackRegion* playbackRegion = nullptr;

        bool operator== (const AudioToMidiTaskRequest& other) const
        {
            return regionSequence == other.regionSequence && playbackRegion == other.playbackRegion;
        }
    };

    /** Under which archive ID and track identity string a region's results were last
        stored or restored. */
    struct CachedRegionReference
    {
        juce::String archiveId;
        juce::String trackIdentity;
    };

    LyraxDocumentController (const arakit::HostInterfaces& hostInterfaces, const arakit::Factory& factory);
    ~LyraxDocumentController() override;

    //==============================================================================
    // Analysis requests

    /** Queues a transcription of every region sequence of the track name (ignoring
        case), in document order, and starts the next task after each one queued. */
    void AnalyzeRegionSequence (const juce::String& trackName);

    /** Queues a transcription of the clip's region, found by clip ID and track name. */
    void AnalyzeClip (const juce::String& trackName, const juce::String& clipId);

    //==============================================================================
    // Transcription tasks

    /** Queues a transcription of the track (`region` null) or of one clip. Drops queued
        tasks of the track made for another algorithm first; false when the request is
        covered by a running or queued task, the track does not exist, no algorithm can
        be made or there is nothing to read. A whole-track task absorbs the queued clip
        tasks of its track and algorithm. Callers that get true call
        startNextAudioToMidiTask. */
    bool queueAudioToMidiTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region);

    /** The first running (queued) task of the sequence that covers the request: with an
        algorithm name, a task of that algorithm (ignoring case) for the whole track, or
        for the clip or its audio source; with an empty name, any task of the sequence
        for a whole-track query. */
    AudioToMidiTask* getRunningAudioToMidiTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region,
                                                const std::string& algorithmName) const;
    AudioToMidiTask* getQueuedAudioToMidiTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region,
                                               const std::string& algorithmName) const;

    /** Starts the first queued task whose audio sources can all be read, unless a task
        runs or the host edits; restarts the completion timer. */
    void startNextAudioToMidiTask();

    /** Tells the PitchModel's listeners that the task's "AudioToMidi" job ended. */
    void notifyRunningAudioToMidiTaskEnded (const AudioToMidiTask& task);

    /** Cancels, reports ended and removes every running task that reads the source,
        waiting for its thread; remembers each one's request in `requests` when given. */
    void cancelRunningAudioToMidiTasksWithAudioSource (const arakit::AudioSource* source,
                                                       std::vector<AudioToMidiTaskRequest>* requests);

    /** Removes and destroys every queued task that reads the source, remembering each
        one's request in `requests` when given. */
    void removeQueuedAudioToMidiTasksWithAudioSource (const arakit::AudioSource* source,
                                                      std::vector<AudioToMidiTaskRequest>* requests);

    /** Cancels every task that reads the source and queues its request again, so that
        it reads the source afresh; likewise the source's spectrograms. */
    void updateAudioSourceAfterContentOrAlgorithmChanged (arakit::AudioSource* source, bool unused = false);

    //==============================================================================
    // Spectrogram tasks

    /** Queues a spectrogram task for the track (`region` null: every clip) or one clip,
        unless a running task of the track covers it or, for a clip, a queued task plays
        its audio; then starts the next one. */
    void startOrScheduleSpectrogramTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region);

    /** Starts the head of the queue when fewer than five run, the host does not edit and
        every source of the head may be read; restarts the completion timer. */
    void startNextSpectrogramTask();

    /** Tells the PitchModel's listeners that the task's "Spectrogram" job ended. */
    void notifyRunningSpectrogramTaskEnded (const SpectrogramTask& task);

    /** Cancels (waiting for their threads) the running tasks that play the source and
        drops the queued ones; true when any task went. */
    bool cancelSpectrogramTasksWithAudioSource (const arakit::AudioSource* source);

    /** Stores the images of every finished spectrogram task, under the audio source and
        once per clip of the track that plays it; then starts the next task. Nothing
        while the host edits. */
    void processAnyCompletedSpectrogramTasks();

    /** The sequence's regions that play the source, by the source's modifications in
        order and each modification's regions in order. */
    std::vector<arakit::PlaybackRegion*> getPlaybackRegionsContainingAudioSource (const arakit::RegionSequence* sequence,
                                                                                  const arakit::AudioSource* source) const;

    //==============================================================================
    // Results to the model and the host

    /** Stores the results of every finished transcription task in the PitchModel, one
        copy per clip that plays the analysed audio, tells the host that the clips'
        notes changed, then starts the next task. Nothing while the host edits. */
    void processAnyCompletedAudioToMidiTasks();

    /** Tells the host that the notes of the clip named by the layer name changed. */
    void OnNotesChanged (juce::String& layerName);

    /** The note results of the region's clip; empty when there are none. */
    std::shared_ptr<AAudioToPitch::OutputResults> getResultsForPlaybackRegion (const arakit::PlaybackRegion* region);

    //==============================================================================
    // Services for the views, the renderers and the model

    /** The track clicked in the editor becomes the one selected for audition; when that
        changes the selection, the on-screen keyboard is silenced first. */
    void OnClickInEditorWithTrack (const juce::String& trackName);

    /** The region sequence selected for audition, or none. Any thread. */
    arakit::RegionSequence* getAuditionRegionSequence() const noexcept { return auditionRegionSequence.load(); }

    /** Tells the host that what the plug-in plays for every region of the track (named
        ignoring case) changed: only the signal when `signalChanged`, else nothing of the
        content. Nothing while the host edits the document. */
    void notifyTrackStateChanged (const juce::String& trackName, bool signalChanged);

    /** The region sequences whose track name equals `name` ignoring case, in document
        order. */
    std::vector<arakit::RegionSequence*> getRegionSequencesByName (const juce::String& name) const;

    /** Of getRegionSequencesByName, the first whose track name equals `trackName`
        exactly, else the first; null when there is none. */
    arakit::RegionSequence* getRegionSequenceByName (const juce::String& trackName) const;

    /** The layer names (track name, "|", clip ID) of the track's clips, each once, in
        document and sequence order. */
    std::vector<juce::String> getClipNamesForTrack (const juce::String& trackName) const;

    /** The region's layer name, track name + "|" + clip ID; empty without a sequence. */
    std::string GetPlaybackRegionCombinedNamed (const arakit::PlaybackRegion* region) const;

    /** The region's clip ID; empty when it has none. */
    juce::String GetPlaybackRegionUniqueID (const arakit::PlaybackRegion* region) const;

    /** The regions recorded under the legacy ID of `id`: by position within one sequence,
        else by the sequences' order indexes, else by their places in the document. */
    UIDManager::RegionList GetOrderedRegionsForLegacyId (const juce::String& id) const;

    /** The ID under which the archive writes the region: its clip ID when it alone
        carries its legacy ID on a named track, else the legacy ID with a selector. */
    juce::String GetPlaybackRegionArchiveID (const arakit::PlaybackRegion* region) const;

    /** Hands a clip colour to the PitchModel on a later turn of the message loop; a colour
        too dark to see becomes the default track colour. */
    void onPlaybackRegionColorChanged (arakit::PlaybackRegion* region, juce::Colour colour);

    /** The single entry for a clip's note results: fresh results go into the PitchModel,
        restored ones wait in `restoredClips` for the merge. */
    void SetPitchNoteResultsForClip (std::string clipId, std::string trackName,
                                     std::shared_ptr<AAudioToPitch::OutputResults> results,
                                     PitchModel::NoteResultsOrigin origin, const juce::String& trackIdentity);

    //==============================================================================
    // The document archive and its restore

    /** Sets the region's cached reference, or erases it for an empty archive ID. */
    void RememberCachedRegionReference (arakit::PlaybackRegion* region, const juce::String& archiveId,
                                        const juce::String& trackIdentity);

    /** The first region sequence of the document with exactly this track identity, else
        the sequence the last merge of a track tree matched to it; null for an empty
        identity or when there is none. */
    arakit::RegionSequence* FindRegionSequenceForIdentity (const juce::String& identity) const;

    /** The one playback region that an archive ID names today, or null. Without a
        selector: the region carrying the ID, on the named track if several do. With one:
        among the regions of its legacy ID, by the selector's position when the name
        cannot decide (ambiguous, or an unnamed track), else by track display name,
        exactly before ignoring case, the selector breaking ties. */
    arakit::PlaybackRegion* FindPlaybackRegionForArchiveID (const std::string& archiveId, const juce::String& trackName,
                                                            bool nameIsAmbiguous) const;

    /** Applies what restores of the ending editing cycle staged: matches archived tracks
        to region sequences and archived clips to playback regions, gives the PitchModel
        the merged track tree and stores the matched results. Nothing when nothing was
        staged. Called first by didEndEditing, under the processing lock. */
    void applyRestoredState();

    //==============================================================================
    /** The colour of a track or clip that has none of its own. */
    juce::Colour defaultTrackColour() const;

    /** A host colour as an opaque colour: each component 0 at or below 0 (or not a
        number), 255 at or above 1, else rounded to the nearest step, ties to even. */
    static juce::Colour colourFromHost (const arakit::Colour& colour);

    //==============================================================================
    // ProcessingLockInterface

    /** A try-read of the processing lock; never waits. Audio thread. */
    ScopedTryReadLock getProcessingLock() override;

    //==============================================================================
    // PitchModelDocControllerCallbacks

    /** With an editor open: AnalyzeRegionSequence and AnalyzeClip. */
    void onAnalyzeTrackCallback (juce::String track) override;
    void onAnalyzeClip (juce::String track, juce::String clip) override;

    /** A spectrogram of every clip of the track; no editor needed. */
    void onRequestSpectrogramTrack (juce::String track) override;
    /** With an editor open, a spectrogram of the clip. */
    void onRequestSpectrogramForClip (juce::String track, juce::String clip) override;

    std::vector<juce::String> onGetClipNamesForTrack (juce::String track) override;

    /** Whether a transcription task of a region sequence of the track runs or waits. */
    bool onIsAnalysisInProgress (juce::String track) override;

    //==============================================================================
    // PitchModel::Listener: track-state changes go to the host

    void onAudioPlayStateChanged (juce::String track, bool on) override;
    void onMidiPlayStateChanged (juce::String track, bool on) override;
    void onAudioVolumeChanged (juce::String track, float volume) override;
    void onAudioPanChanged (juce::String track, float pan) override;
    void onMidiVolumeChanged (juce::String track, float volume) override;
    void onMidiPanChanged (juce::String track, float pan) override;
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible) override;

    /** Regenerated notes of a clip go to the host as changed notes. */
    void onDrumRefinementNotesRegenerated (const juce::String track, const juce::String layerName) override;

    /** Does nothing: the document does not follow the active editor. */
    void ActiveEditorChanged (juce::AudioProcessorEditor* editor) override;

    //==============================================================================
    /** Held for writing while the host edits the document; the renderers try to read it. */
    juce::ReadWriteLock processingLock;

    /** The transport that the processors bound to this document publish for the editors. */
    std::shared_ptr<lyrax::AraDisplayTransport> displayTransport;

    UIDManager uidManager;

    /** The track name of a region sequence before a host rename, from the will- to the
        did-update of its properties. */
    std::map<arakit::RegionSequence*, juce::String> pendingTrackRenames;

    /** Results read from an archive, in the order the reader handed them over. */
    std::vector<RestoredClip> restoredClips;

    /** The annotated track tree of the last restore that read one; invalid when none. */
    juce::ValueTree restoredTrackTree;

    /** Archived audio modification ID -> the current ID the host's restore mapped it to. */
    std::map<juce::String, juce::String> restoredModificationIds;

    /** Archived track identity -> the sequence the last merge of a track tree matched it
        to; an entry goes with its sequence. */
    std::map<juce::String, arakit::RegionSequence*> restoredTrackIdentities;

    /** Per region, the references its results were last stored or restored under; an
        entry goes with its region. */
    std::map<arakit::PlaybackRegion*, CachedRegionReference> cachedRegionReferences;

    /** Started transcription tasks, in start order (at most one), and waiting ones, in
        queue order. */
    std::vector<std::unique_ptr<AudioToMidiTask>> runningAudioToMidiTasks;
    std::vector<std::unique_ptr<AudioToMidiTask>> queuedAudioToMidiTasks;

    /** Started spectrogram tasks (at most five) and waiting ones, in queue order. */
    std::vector<std::unique_ptr<SpectrogramTask>> runningSpectrogramTasks;
    std::vector<std::unique_ptr<SpectrogramTask>> queuedSpectrogramTasks;

    /** Sources whose spectrogram tasks went when the host withdrew sample access; they
        are scheduled again when it returns. */
    std::set<arakit::AudioSource*> sourcesWithCancelledSpectrograms;

    /** Harvests finished tasks every 200 ms while any task is queued or runs. */
    LambdaTimer m_checkForProcessCompletesTimer;

    /** Makes the algorithm of each new transcription task; LyraxProcessingAlgorithmFactory
        unless a test replaces it. */
    AudioToMidiTask::AlgorithmMaker algorithmMaker;

    /** Starts the body of each analysis task on a thread of its own. */
    lyrax::ara::TaskLauncher taskLauncher;

protected:
    //==============================================================================
    // The host's editing cycle
    void willBeginEditing (arakit::Document* document) override;
    void didEndEditing (arakit::Document* document) override;
    void willNotifyModelUpdates (arakit::Document* document) override;

    // Model objects of our own
    std::unique_ptr<arakit::PlaybackRenderer> doCreatePlaybackRenderer() override;
    std::unique_ptr<arakit::EditorRenderer> doCreateEditorRenderer() override;
    std::unique_ptr<arakit::RegionSequence> doCreateRegionSequence (arakit::Document* document, arakit::HostRef hostRef) override;
    std::unique_ptr<arakit::AudioSource> doCreateAudioSource (arakit::Document* document, arakit::HostRef hostRef) override;
    std::unique_ptr<arakit::AudioModification> doCreateAudioModification (arakit::AudioSource* source,
                                                                          arakit::HostRef hostRef,
                                                                          const arakit::AudioModification* modificationToClone) override;

    // Tracks
    void didAddRegionSequenceToDocument (arakit::Document* document, arakit::RegionSequence* sequence) override;
    void willRemoveRegionSequenceFromDocument (arakit::Document* document, arakit::RegionSequence* sequence) override;
    void willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                             const arakit::RegionSequenceProperties& newProperties) override;
    void didUpdateRegionSequenceProperties (arakit::RegionSequence* sequence) override;

    // Clips
    void didAddPlaybackRegionToRegionSequence (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region) override;
    void willRemovePlaybackRegionFromRegionSequence (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region) override;
    void willUpdatePlaybackRegionProperties (arakit::PlaybackRegion* region,
                                             const arakit::PlaybackRegionProperties& newProperties) override;

    void willDestroyPlaybackRegion (arakit::PlaybackRegion* region) override;

    // The document archive
    bool doStoreObjectsToStream (arakit::ArchiveOutputStream& output, const arakit::StoreObjectsFilter* filter) override;
    bool doRestoreObjectsFromStream (arakit::ArchiveInputStream& input, const arakit::RestoreObjectsFilter* filter) override;

    // Audio sources
    void willUpdateAudioSourceProperties (arakit::AudioSource* source, const arakit::AudioSourceProperties& newProperties) override;
    void doUpdateAudioSourceContent (arakit::AudioSource* source, arakit::ContentUpdateScopes scopes) override;
    void willEnableAudioSourceSamplesAccess (arakit::AudioSource* source, bool enable) override;
    void didEnableAudioSourceSamplesAccess (arakit::AudioSource* source, bool enable) override;
    void didDeactivateAudioSourceForUndoHistory (arakit::AudioSource* source, bool deactivate) override;
    void willDestroyAudioSource (arakit::AudioSource* source) override;

    // Audio modifications: which regions a source's playback cache must hold
    void didAddPlaybackRegionToAudioModification (arakit::AudioModification* modification, arakit::PlaybackRegion* region) override;
    void willRemovePlaybackRegionFromAudioModification (arakit::AudioModification* modification,
                                                        arakit::PlaybackRegion* region) override;
    void didDeactivateAudioModificationForUndoHistory (arakit::AudioModification* modification, bool deactivate) override;

    // Content for the host: notes of the playback regions, nothing of the audio sources
    bool doIsAudioSourceContentAvailable (const arakit::AudioSource* source, arakit::ContentType type) override;
    arakit::ContentGrade doGetAudioSourceContentGrade (const arakit::AudioSource* source, arakit::ContentType type) override;
    bool doIsAudioSourceContentAnalysisIncomplete (const arakit::AudioSource* source, arakit::ContentType type) override;
    void doRequestAudioSourceContentAnalysis (arakit::AudioSource* source, const std::vector<arakit::ContentType>& types) override;
    bool doIsPlaybackRegionContentAvailable (const arakit::PlaybackRegion* region, arakit::ContentType type) override;
    arakit::ContentGrade doGetPlaybackRegionContentGrade (const arakit::PlaybackRegion* region, arakit::ContentType type) override;
    std::unique_ptr<arakit::ContentReader> doCreatePlaybackRegionContentReader (arakit::PlaybackRegion* region,
                                                                                arakit::ContentType type,
                                                                                const arakit::TimeRange* range) override;

private:
    /** Whether an editor of the document is open; transcription requests need one. */
    bool isEditorOpen() const noexcept { return ! openEditors.empty(); }

    /** The timer's check: harvests, then stops the timer when no task is left. */
    void checkForProcessCompletes();

    /** Lets every running task read the source again. */
    void resumeRunningTaskReadsOf (LyraxAraAudioSource* source);

    /** Cancels and removes every task of the sequence, running or queued. */
    void cancelAudioToMidiTasksOfSequence (const arakit::RegionSequence* sequence);

    /** Cancels, reports ended and removes the running tasks `which` picks. */
    void cancelRunningAudioToMidiTasks (const std::function<bool (const AudioToMidiTask&)>& which,
                                        std::vector<AudioToMidiTaskRequest>* requests);

    /** Schedules a spectrogram of every region of every modification of the source. */
    void scheduleSpectrogramsOf (arakit::AudioSource* source);

    /** The harvest of one finished spectrogram task. */
    void storeSpectrograms (const SpectrogramTask& task);

    /** The per-clip copy of a task's results for one region. */
    std::shared_ptr<AAudioToPitch::OutputResults> makeClipResults (const AAudioToPitch::OutputResults& taskResults,
                                                                   const arakit::PlaybackRegion& region) const;

    /** Reads an archive into the restored state; false when it ended early. */
    bool readArchive (arakit::ArchiveInputStream& input, const arakit::RestoreObjectsFilter& filter);

    /** Matches the archived tracks of a restored track tree to region sequences, filling
        the merge's sequence lookup, cached-reference lookup and track assignment; adopts
        archived track identities and records them in restoredTrackIdentities. */
    void matchArchivedTracks (const juce::ValueTree& trackTree, std::map<juce::String, arakit::RegionSequence*>& sequences,
                              std::map<std::pair<std::string, juce::String>, arakit::PlaybackRegion*>& cachedReferences,
                              std::map<arakit::RegionSequence*, juce::ValueTree>& trackAssignment);

    /** Stores the results of each matched pair under its region's clip ID, with the
        region's clip window; a results object given to several regions is copied. */
    void storeRestoredResults (const std::vector<std::pair<RestoredClip, arakit::PlaybackRegion*>>& pairs);

    /** Gives the PitchModel the tracks of the document: per region sequence the archived
        track assigned to it (or found by its display name), else the model's own. */
    void applyMergedTrackTree (const juce::ValueTree& trackTree,
                               std::map<arakit::RegionSequence*, juce::ValueTree> trackAssignment,
                               const std::vector<std::pair<RestoredClip, arakit::PlaybackRegion*>>& clipAssignment);

    /** Moves every cached result of track `fromTrack` to track `toTrack`. */
    void rekeyTrackResults (const juce::String& fromTrack, const juce::String& toTrack);

    /** Moves the cached results of one clip of a track to a new clip name. */
    void rekeyClipResults (const std::string& track, const std::string& oldClip, const std::string& newClip);

    std::atomic<arakit::RegionSequence*> auditionRegionSequence { nullptr };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LyraxDocumentController)
    JUCE_DECLARE_NON_COPYABLE (LyraxDocumentController)
};
