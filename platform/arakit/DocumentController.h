#pragma once

#include "platform/arakit/AudioModificationListener.h"
#include "platform/arakit/AudioSourceListener.h"
#include "platform/arakit/ContentReader.h"
#include "platform/arakit/DocumentListener.h"
#include "platform/arakit/HostInterfaces.h"
#include "platform/arakit/ModelProperties.h"
#include "platform/arakit/ModelUpdateQueue.h"
#include "platform/arakit/MusicalContextListener.h"
#include "platform/arakit/PlaybackRegionListener.h"
#include "platform/arakit/RegionSequenceListener.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace arakit
{
class ArchiveInputStream;
class ArchiveOutputStream;
class AudioModification;
class AudioSource;
class Document;
class EditorRenderer;
class EditorView;
class Factory;
class ModelObject;
class MusicalContext;
class PlaybackRegion;
class PlaybackRenderer;
class RegionSequence;
class RestoreObjectsFilter;
class StoreObjectsFilter;

/** The plug-in's side of one host document: it owns the document's model graph and
    carries every host request to it.

    A plug-in derives its own controller from this class. It overrides the doCreate...
    hooks to make its own model objects and renderers, the content and archive hooks,
    and any notification of the six listener interfaces it needs; the controller hears
    every notification before the listeners of the object concerned. The factory makes
    the controller for the host, and the host destroys it.

    The host calls the operations under "Host side" on the message thread, and changes
    the model graph only inside editing cycles (beginEditing / endEditing). The editing
    flag is set right after willBeginEditing and cleared right before didEndEditing;
    new properties are stored between an object's "will" and "did" update
    notifications. Objects are removed from their parents before they are destroyed: a
    playback region leaves its region sequence, then its audio modification, then it is
    destroyed.
*/
class DocumentController : public DocumentListener,
                           public MusicalContextListener,
                           public RegionSequenceListener,
                           public AudioSourceListener,
                           public AudioModificationListener,
                           public PlaybackRegionListener
{
public:
    DocumentController (const HostInterfaces& hostInterfaces, const Factory& factory);
    ~DocumentController() override;

    DocumentController (const DocumentController&) = delete;
    DocumentController& operator= (const DocumentController&) = delete;

    // ---------------------------------------------------------------------------------
    // Plug-in side

    Document* getDocument() const noexcept { return documentObject.get(); }
    const Factory& getFactory() const noexcept { return plugInFactory; }

    /** True between the host's begin and end of an editing cycle (see the class note). */
    bool isHostEditingDocument() const noexcept { return hostIsEditing; }

    HostAudioAccessController* getHostAudioAccessController() const noexcept { return hostServices.audioAccess; }
    HostArchivingController* getHostArchivingController() const noexcept { return hostServices.archiving; }
    HostContentAccessController* getHostContentAccessController() const noexcept { return hostServices.contentAccess; }
    HostPlaybackController* getHostPlaybackController() const noexcept { return hostServices.playback; }

    /** The renderers and editor views of the instances bound to this document. */
    const std::vector<PlaybackRenderer*>& getPlaybackRenderers() const noexcept { return playbackRendererList; }
    const std::vector<EditorRenderer*>& getEditorRenderers() const noexcept { return editorRendererList; }
    const std::vector<EditorView*>& getEditorViews() const noexcept { return editorViewList; }

    /** Tells the controller and the object's listeners at once, and the host at its next
        model update, that the plug-in changed the content of an audio modification or a
        playback region. Message thread. Several changes of one object before a model
        update reach the host as one, with their scopes combined. */
    void notifyAudioModificationContentChanged (AudioModification* modification, ContentUpdateScopes scopes);
    void notifyPlaybackRegionContentChanged (PlaybackRegion* region, ContentUpdateScopes scopes);

    /** Reports the progress of an audio source's analysis (value 0 .. 1). Any thread, as
        long as the host has not destroyed the source. Only the latest state of each
        source reaches the host, at its next model update. */
    void notifyAudioSourceAnalysisProgressStarted (AudioSource* source);
    void notifyAudioSourceAnalysisProgressUpdated (AudioSource* source, float value);
    void notifyAudioSourceAnalysisProgressCompleted (AudioSource* source);

    /** The head and tail times (seconds) the plug-in adds around a region's audio. */
    void getPlaybackRegionHeadAndTailTime (const PlaybackRegion* region, double& headTime, double& tailTime) const;

    /** Whether the object belongs to this document and the host has not destroyed it. */
    bool isAlive (const ModelObject* object) const;

    // ---------------------------------------------------------------------------------
    // Host side: the model graph (message thread)

    void beginEditing();
    void endEditing();

    /** Sends the host what the plug-in queued for it, after willNotifyModelUpdates. */
    void notifyModelUpdates();

    void updateDocumentProperties (const DocumentProperties& properties);

    MusicalContext* createMusicalContext (HostRef hostRef, const MusicalContextProperties& properties);
    void updateMusicalContextProperties (MusicalContext* context, const MusicalContextProperties& properties);
    void updateMusicalContextContent (MusicalContext* context, ContentUpdateScopes scopes);
    void destroyMusicalContext (MusicalContext* context);

    RegionSequence* createRegionSequence (HostRef hostRef, const RegionSequenceProperties& properties);
    void updateRegionSequenceProperties (RegionSequence* sequence, const RegionSequenceProperties& properties);
    void destroyRegionSequence (RegionSequence* sequence);

    AudioSource* createAudioSource (HostRef hostRef, const AudioSourceProperties& properties);
    void updateAudioSourceProperties (AudioSource* source, const AudioSourceProperties& properties);
    void updateAudioSourceContent (AudioSource* source, ContentUpdateScopes scopes);
    void enableAudioSourceSamplesAccess (AudioSource* source, bool enable);
    void deactivateAudioSourceForUndoHistory (AudioSource* source, bool deactivate);
    void destroyAudioSource (AudioSource* source);

    AudioModification* createAudioModification (AudioSource* source, HostRef hostRef, const AudioModificationProperties& properties);
    AudioModification* cloneAudioModification (AudioModification* original, HostRef hostRef, const AudioModificationProperties& properties);
    void updateAudioModificationProperties (AudioModification* modification, const AudioModificationProperties& properties);
    void deactivateAudioModificationForUndoHistory (AudioModification* modification, bool deactivate);
    void destroyAudioModification (AudioModification* modification);

    PlaybackRegion* createPlaybackRegion (AudioModification* modification, HostRef hostRef, const PlaybackRegionProperties& properties);
    void updatePlaybackRegionProperties (PlaybackRegion* region, const PlaybackRegionProperties& properties);
    void destroyPlaybackRegion (PlaybackRegion* region);

    // Host side: content the plug-in offers (message thread)

    bool isAudioSourceContentAvailable (const AudioSource* source, ContentType type);
    ContentGrade getAudioSourceContentGrade (const AudioSource* source, ContentType type);
    bool isAudioSourceContentAnalysisIncomplete (const AudioSource* source, ContentType type);
    void requestAudioSourceContentAnalysis (AudioSource* source, const std::vector<ContentType>& types);

    bool isPlaybackRegionContentAvailable (const PlaybackRegion* region, ContentType type);
    ContentGrade getPlaybackRegionContentGrade (const PlaybackRegion* region, ContentType type);

    /** A reader over the region's content, restricted to the range when one is given;
        null when there is none. The host owns it. */
    std::unique_ptr<ContentReader> createPlaybackRegionContentReader (PlaybackRegion* region, ContentType type, const TimeRange* range);

    // Host side: the document archive (message thread). A null filter stores or restores
    // everything; the hooks always receive a filter.

    bool storeObjectsToArchive (HostRef archiveWriter, const StoreObjectsFilter* filter);
    bool restoreObjectsFromArchive (HostRef archiveReader, const RestoreObjectsFilter* filter);

protected:
    // ---------------------------------------------------------------------------------
    // Hooks for subclasses. The layer owns what the creation hooks return.

    virtual std::unique_ptr<Document> doCreateDocument();
    virtual std::unique_ptr<MusicalContext> doCreateMusicalContext (Document* document, HostRef hostRef);
    virtual std::unique_ptr<RegionSequence> doCreateRegionSequence (Document* document, HostRef hostRef);
    virtual std::unique_ptr<AudioSource> doCreateAudioSource (Document* document, HostRef hostRef);

    /** modificationToClone is the modification the host clones, or null for a new one. */
    virtual std::unique_ptr<AudioModification> doCreateAudioModification (AudioSource* source,
                                                                          HostRef hostRef,
                                                                          const AudioModification* modificationToClone);
    virtual std::unique_ptr<PlaybackRegion> doCreatePlaybackRegion (AudioModification* modification, HostRef hostRef);

    virtual std::unique_ptr<PlaybackRenderer> doCreatePlaybackRenderer();
    virtual std::unique_ptr<EditorRenderer> doCreateEditorRenderer();
    virtual std::unique_ptr<EditorView> doCreateEditorView();

    virtual bool doIsAudioSourceContentAvailable (const AudioSource* source, ContentType type);
    virtual ContentGrade doGetAudioSourceContentGrade (const AudioSource* source, ContentType type);
    virtual bool doIsAudioSourceContentAnalysisIncomplete (const AudioSource* source, ContentType type);
    virtual void doRequestAudioSourceContentAnalysis (AudioSource* source, const std::vector<ContentType>& types);

    virtual bool doIsPlaybackRegionContentAvailable (const PlaybackRegion* region, ContentType type);
    virtual ContentGrade doGetPlaybackRegionContentGrade (const PlaybackRegion* region, ContentType type);
    virtual std::unique_ptr<ContentReader> doCreatePlaybackRegionContentReader (PlaybackRegion* region,
                                                                                ContentType type,
                                                                                const TimeRange* range);

    virtual void doGetPlaybackRegionHeadAndTailTime (const PlaybackRegion* region, double* headTime, double* tailTime) const;

    /** Writes and reads the plug-in's state of the document. Return false when it could
        not be done; a failed write of the stream makes the store fail in any case. */
    virtual bool doStoreObjectsToStream (ArchiveOutputStream& output, const StoreObjectsFilter* filter);
    virtual bool doRestoreObjectsFromStream (ArchiveInputStream& input, const RestoreObjectsFilter* filter);

private:
    friend class Factory;
    friend class AudioProcessorExtension;
    friend class PlaybackRenderer;
    friend class EditorRenderer;
    friend class EditorView;

    void createDocument (const DocumentProperties& properties);

    // Renderers and views of bound instances (AudioProcessorExtension makes them; their
    // destructors forget them).
    std::unique_ptr<PlaybackRenderer> createPlaybackRenderer();
    std::unique_ptr<EditorRenderer> createEditorRenderer();
    std::unique_ptr<EditorView> createEditorView();
    void forgetRenderer (const PlaybackRenderer* renderer);
    void forgetRenderer (const EditorRenderer* renderer);
    void forgetEditorView (const EditorView* view);

    /** Calls the controller's own notification, then the object's listeners. */
    template <typename ListenerType, typename ObjectType, typename... Params, typename... Args>
    void notify (ObjectType& object, void (ListenerType::*callback) (Params...), Args&&... args);

    template <typename ObjectType>
    ObjectType* adopt (std::unique_ptr<ObjectType> object);
    void destroyObject (const ModelObject* object);
    void takeAwayFromRenderers (PlaybackRegion* region);
    void takeAwayFromRenderers (RegionSequence* sequence);
    AudioModification* addAudioModification (AudioSource* source,
                                             HostRef hostRef,
                                             const AudioModificationProperties& properties,
                                             const AudioModification* modificationToClone);

    void sortRegionSequencesIfReordered();

    HostInterfaces hostServices;
    const Factory& plugInFactory;
    std::unique_ptr<Document> documentObject;
    std::unordered_map<const ModelObject*, std::unique_ptr<ModelObject>> modelObjects;
    bool hostIsEditing = false;
    ModelUpdateQueue pendingModelUpdates;
    std::vector<PlaybackRenderer*> playbackRendererList;
    std::vector<EditorRenderer*> editorRendererList;
    std::vector<EditorView*> editorViewList;
};

template <typename ListenerType, typename ObjectType, typename... Params, typename... Args>
void DocumentController::notify (ObjectType& object, void (ListenerType::*callback) (Params...), Args&&... args)
{
    (static_cast<ListenerType&> (*this).*callback) (args...);
    object.listenerList.call ([&] (ListenerType& listener) { (listener.*callback) (args...); });
}
} // namespace arakit
