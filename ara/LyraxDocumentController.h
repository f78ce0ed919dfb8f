#pragma once

#include "ara/ProcessingLockInterface.h"
#include "ara/UIDManager.h"
#include "model/GlobalState.h"
#include "model/PitchModel.h"
#include "model/PitchModelDocControllerCallbacks.h"
#include "platform/arakit/DocumentController.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

    The factory of LyraxAraFactory.h makes one per document and the host destroys it.
    Every operation runs on the message thread except getProcessingLock (audio thread)
    and getAuditionRegionSequence (any thread).

    Still to come, each where it says so in the code: the analysis tasks and their
    harvest, the note content, the archive and the merge of a restored archive, the
    playback sources with their caches, the renderers and the waveform preparation.
    Until then the analysis requests of the PitchModel are refused and the ARA layer's
    defaults answer the rest.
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

    LyraxDocumentController (const arakit::HostInterfaces& hostInterfaces, const arakit::Factory& factory);
    ~LyraxDocumentController() override;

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

    /** Refused for now: the analysis tasks come with the transcription road. */
    void onAnalyzeTrackCallback (juce::String track) override;
    void onAnalyzeClip (juce::String track, juce::String clip) override;
    void onRequestSpectrogramTrack (juce::String track) override;
    void onRequestSpectrogramForClip (juce::String track, juce::String clip) override;

    std::vector<juce::String> onGetClipNamesForTrack (juce::String track) override;

    /** False: no analysis task exists yet. */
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

    // The restored track tree, modification IDs and track identities and the archive's
    // cached region references join with the document archive; the four task lists, the
    // sources whose spectrograms were cancelled and the completion timer join with the
    // analysis tasks.

protected:
    //==============================================================================
    // The host's editing cycle
    void willBeginEditing (arakit::Document* document) override;
    void didEndEditing (arakit::Document* document) override;

    // Model objects of our own
    std::unique_ptr<arakit::RegionSequence> doCreateRegionSequence (arakit::Document* document, arakit::HostRef hostRef) override;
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

    // Sample access
    void willEnableAudioSourceSamplesAccess (arakit::AudioSource* source, bool enable) override;
    void didEnableAudioSourceSamplesAccess (arakit::AudioSource* source, bool enable) override;

private:
    /** Moves every cached result of track `fromTrack` to track `toTrack`. */
    void rekeyTrackResults (const juce::String& fromTrack, const juce::String& toTrack);

    /** Moves the cached results of one clip of a track to a new clip name. */
    void rekeyClipResults (const std::string& track, const std::string& oldClip, const std::string& newClip);

    std::atomic<arakit::RegionSequence*> auditionRegionSequence { nullptr };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LyraxDocumentController)
    JUCE_DECLARE_NON_COPYABLE (LyraxDocumentController)
};
