#pragma once

#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/DocumentController.h"
#include "platform/arakit/Factory.h"
#include "platform/arakit/InstanceRoles.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"
#include "platform/arakit/ViewSelection.h"
#include "platform/arakit/host/ContractChecker.h"
#include "platform/arakit/host/HostArchives.h"
#include "platform/arakit/host/HostAudioAccess.h"
#include "platform/arakit/host/HostModelUpdates.h"
#include "platform/arakit/host/HostMusicalContent.h"
#include "platform/arakit/host/HostObjects.h"
#include "platform/arakit/host/HostPlaybackRequests.h"
#include "platform/arakit/host/RenderJob.h"

#include <map>
#include <memory>
#include <optional>

namespace arakit::host
{
/** A host that speaks the ARA layer, for tests: it makes one document through a
    plug-in's factory and drives it as a real host would.

    It runs editing cycles and creates, updates and removes the objects of the model
    graph in the order a host must (removing an object removes what depends on it
    first: a region is taken from the renderers, then destroyed, which takes it out of
    its sequence and then its modification). It backs audio sources with samples, from
    memory or from audio files, switches sample access and undo deactivation, updates
    content, runs model updates, reads the plug-in's note content, stores and restores
    archives, binds processors in any roles, assigns regions and sequences to their
    renderers and renders blocks on threads of their own.

    Throughout, its ContractChecker checks the rules a real host relies on and fails
    the running test when the plug-in breaks one. Faults can be injected: slow and
    failing reads, sample access withdrawn while a read runs, an archive write refused
    from a byte on, a truncated archive.

    Message thread only. Objects a test gets from it stay valid until it removes them.
    Processors bound to it must be destroyed before it.
*/
class SimulatedHost
{
public:
    /** Which optional services the host offers the document. */
    struct Services
    {
        bool contentAccess = true;
        bool modelUpdates = true;
        bool playbackController = true;
    };

    /** What the host asks to store; the host gives no filter when it stores everything. */
    struct StoreRequest
    {
        bool documentData = true;
        std::vector<AudioModification*> audioModifications;
    };

    /** What the host asks to restore; the host gives no filter when it restores
        everything under unchanged IDs. */
    struct RestoreRequest
    {
        bool documentData = true;
        std::map<juce::String, juce::String> currentIDsForArchivedIDs;
    };

    struct StoreResult
    {
        bool succeeded = false;
        Archive archive;
    };

    /** What the host read of a playback region's notes. */
    struct NoteContent
    {
        ContentGrade grade = ContentGrade::initial;
        std::vector<ContentNote> notes;
    };

    explicit SimulatedHost (const Factory& factory);
    SimulatedHost (const Factory& factory, Services services, const DocumentProperties& documentProperties = {});

    /** Removes every object in host order and destroys the document. */
    ~SimulatedHost();

    SimulatedHost (const SimulatedHost&) = delete;
    SimulatedHost& operator= (const SimulatedHost&) = delete;

    ContractChecker& getContractChecker() noexcept { return checker; }
    DocumentController& getDocumentController() noexcept { return *controller; }
    Document& getDocument() noexcept { return *controller->getDocument(); }

    template <typename ControllerType>
    ControllerType& getDocumentController()
    {
        auto* typed = dynamic_cast<ControllerType*> (controller.get());
        jassert (typed != nullptr);
        return *typed;
    }

    HostAudioAccess& getAudioAccess() noexcept { return audioAccess; }
    HostArchives& getArchives() noexcept { return archives; }
    HostModelUpdates& getModelUpdates() noexcept { return modelUpdates; }
    HostPlaybackRequests& getPlaybackRequests() noexcept { return playbackRequests; }

    // Editing cycles and model updates ------------------------------------------------

    void beginEditing();
    void endEditing();
    bool isEditing() const noexcept { return editing; }

    /** Runs the changes inside one editing cycle. */
    template <typename Changes>
    void edit (Changes&& changes)
    {
        beginEditing();
        changes();
        endEditing();
    }

    /** Lets the plug-in tell the host what it queued; getModelUpdates() records it. */
    void runModelUpdate();

    void updateDocumentProperties (const DocumentProperties& properties);

    // The model graph (inside editing cycles) -----------------------------------------

    MusicalContext* addMusicalContext (const MusicalContextProperties& properties, const MusicalContextContent& content = {});
    void updateMusicalContextProperties (MusicalContext* context, const MusicalContextProperties& properties);

    /** Replaces the context's content and tells the plug-in (may run outside editing). */
    void updateMusicalContextContent (MusicalContext* context, const MusicalContextContent& content, ContentUpdateScopes scopes);

    /** The context must no longer be used by a region sequence. */
    void removeMusicalContext (MusicalContext* context);

    RegionSequence* addRegionSequence (const RegionSequenceProperties& properties);
    void updateRegionSequenceProperties (RegionSequence* sequence, const RegionSequenceProperties& properties);

    /** Removes the sequence's regions first. */
    void removeRegionSequence (RegionSequence* sequence);

    /** A source over the samples; the sample count and channel count come from them. */
    AudioSource* addAudioSource (AudioSourceProperties properties, juce::AudioBuffer<float> samples);

    /** A source over an audio file the host decodes; null when it cannot read the file. */
    AudioSource* addAudioSourceFromFile (const juce::File& file, const juce::String& persistentID);

    void updateAudioSourceProperties (AudioSource* source, const AudioSourceProperties& properties);

    /** Tells the plug-in that the source's content changed, with new samples when given
        (may run outside editing). */
    void updateAudioSourceContent (AudioSource* source,
                                   ContentUpdateScopes scopes,
                                   std::optional<juce::AudioBuffer<float>> newSamples = std::nullopt);

    /** Enables or withdraws sample access (may run outside editing). */
    void setSampleAccess (AudioSource* source, bool enable);

    /** Waits until a read of the source runs (hold or slow its reads), then withdraws
        sample access while that read is still inside the host. Returns whether a read ran. */
    bool withdrawSampleAccessDuringRead (AudioSource* source, int timeoutMilliseconds = 2000);

    void setReadFaults (AudioSource* source, ReadFaults faults);

    /** While held, reads of the source wait inside the host until released. A plug-in
        that rightly waits for its reads when access is withdrawn would then wait for
        ever: to withdraw access from such a plug-in mid-read, slow its reads instead. */
    void holdReads (AudioSource* source, bool hold);
    void deactivateAudioSourceForUndo (AudioSource* source, bool deactivate);

    /** Removes the source's modifications (and their regions) first. */
    void removeAudioSource (AudioSource* source);

    AudioModification* addAudioModification (AudioSource* source, const AudioModificationProperties& properties);
    AudioModification* cloneAudioModification (AudioModification* original, const AudioModificationProperties& properties);
    void updateAudioModificationProperties (AudioModification* modification, const AudioModificationProperties& properties);
    void deactivateAudioModificationForUndo (AudioModification* modification, bool deactivate);

    /** Removes the modification's regions first. */
    void removeAudioModification (AudioModification* modification);

    PlaybackRegion* addPlaybackRegion (AudioModification* modification, const PlaybackRegionProperties& properties);
    void updatePlaybackRegionProperties (PlaybackRegion* region, const PlaybackRegionProperties& properties);

    /** Takes the region from every renderer, then destroys it. */
    void removePlaybackRegion (PlaybackRegion* region);

    // Content the plug-in offers ------------------------------------------------------

    /** Reads a region's notes as a host does: asks whether they are available and of
        which grade, opens a reader (over the range when given), copies every event and
        destroys the reader. Nothing when the plug-in offers no notes for the region. */
    std::optional<NoteContent> readNoteContent (PlaybackRegion* region, std::optional<TimeRange> range = std::nullopt);

    // The document archive ------------------------------------------------------------

    /** Stores the document; without a request the host gives no filter. */
    StoreResult storeArchive (std::optional<StoreRequest> request = std::nullopt, ArchiveFaults faults = {});

    /** Restores an archive inside the current editing cycle; without a request the host
        gives no filter. Returns the plug-in's answer. */
    bool restoreArchive (const Archive& archive, std::optional<RestoreRequest> request = std::nullopt);

    // Plug-in instances ---------------------------------------------------------------

    /** Binds the processor (which must be an AudioProcessorExtension) in the roles. */
    void bind (juce::AudioProcessor& processor, InstanceRoles roles);

    void addToPlaybackRenderer (juce::AudioProcessor& processor, PlaybackRegion* region);
    void removeFromPlaybackRenderer (juce::AudioProcessor& processor, PlaybackRegion* region);
    void addToEditorRenderer (juce::AudioProcessor& processor, PlaybackRegion* region);
    void addToEditorRenderer (juce::AudioProcessor& processor, RegionSequence* sequence);
    void removeFromEditorRenderer (juce::AudioProcessor& processor, PlaybackRegion* region);
    void removeFromEditorRenderer (juce::AudioProcessor& processor, RegionSequence* sequence);

    void selectInEditorView (juce::AudioProcessor& processor, const ViewSelection& selection);
    void hideInEditorView (juce::AudioProcessor& processor, const std::vector<RegionSequence*>& sequences);

    void prepareToPlay (juce::AudioProcessor& processor, double sampleRate, int maximumBlockSize);
    void releaseResources (juce::AudioProcessor& processor);

    /** Starts rendering on a thread of its own; the message thread may go on meanwhile. */
    std::unique_ptr<RenderJob> startRendering (juce::AudioProcessor& processor, RenderRequest request);

    /** Renders and waits for the output. */
    juce::AudioBuffer<float> render (juce::AudioProcessor& processor, RenderRequest request);

private:
    AudioProcessorExtension& extensionOf (juce::AudioProcessor& processor);
    AudioSource* addAudioSourceWithRef (HostRef ref, const AudioSourceProperties& properties);
    void removeEverything();

    const Factory& factory;
    ContractChecker checker;
    HostObjects objects { checker };
    HostAudioAccess audioAccess { checker, objects };
    HostArchives archives { checker, objects };
    HostMusicalContent musicalContent { checker, objects };
    HostModelUpdates modelUpdates { checker, objects };
    HostPlaybackRequests playbackRequests { checker };
    std::unique_ptr<DocumentController> controller;
    bool editing = false;
};
} // namespace arakit::host
