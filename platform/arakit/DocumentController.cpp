// The document controller's model graph: the document, editing cycles and model
// updates, and the creation, update and destruction of every model object.

#include "platform/arakit/DocumentController.h"

#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/EditorView.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "platform/arakit/RegionSequence.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace arakit
{
namespace
{
    template <typename Item>
    bool contains (const std::vector<Item*>& items, const Item* item)
    {
        return std::find (items.begin(), items.end(), item) != items.end();
    }

    // Removes every occurrence of the pointer and keeps the order of the rest, which matters
    // because the document's lists are in host order. The object itself is not deleted, and a list
    // without the item stays as it is.
    template <typename Item>
    void erase (std::vector<Item*>& items, const Item* item)
    {
        items.erase (std::remove (items.begin(), items.end(), item), items.end());
    }

    // Matches Type and classes derived from it, so a plug-in's own subclass is found too. The
    // map's erase returns the iterator after the removed entry, which is why the loop header has
    // no increment: advancing an erased iterator would be undefined.
    template <typename Type, typename Map>
    void deleteObjectsOfType (Map& modelObjects)
    {
        for (auto it = modelObjects.begin(); it != modelObjects.end();)
            it = dynamic_cast<const Type*> (it->first) != nullptr ? modelObjects.erase (it) : std::next (it);
    }

    /** A record without name or colour fields leaves the object's name or colour as it was. */
    template <typename Properties>
    Properties withUnsentFieldsKept (Properties incoming, const Properties& stored)
    {
        // Everything except name and colour comes from the incoming record. A region stored as
        // "Verse" that gets a record with a new sequence and includesName false moves to that
        // sequence and stays "Verse". The stored flag is not consulted, so the name survives
        // several such records in a row.
        if (! incoming.includesName)
            incoming.name = stored.name;
        if (! incoming.includesColour)
            incoming.colour = stored.colour;
        return incoming;
    }
} // namespace

DocumentController::DocumentController (const HostInterfaces& hostInterfaces, const Factory& owningFactory)
    : hostServices (hostInterfaces),
      plugInFactory (owningFactory)
{
}

DocumentController::~DocumentController()
{
    // A host destroys every object and every bound plug-in instance first; what is left
    // is deleted without notifications, children before the objects they belong to.
    jassert (modelObjects.empty());
    jassert (playbackRendererList.empty() && editorRendererList.empty() && editorViewList.empty());

    // Regions go first because they refer to both a modification and a sequence, and sequences go
    // before the contexts they refer to. Audio sources stay until the final clear, when no
    // modification is left that could refer to them.
    deleteObjectsOfType<PlaybackRegion> (modelObjects);
    deleteObjectsOfType<RegionSequence> (modelObjects);
    deleteObjectsOfType<AudioModification> (modelObjects);
    deleteObjectsOfType<MusicalContext> (modelObjects);
    modelObjects.clear();
}

// Puts a new object under the map's ownership, keyed by its own address. The plain pointer is
// taken before the move empties the unique_ptr; callers keep it in their lists as a non-owning
// reference, valid until the map entry is erased.
template <typename ObjectType>
ObjectType* DocumentController::adopt (std::unique_ptr<ObjectType> object)
{
    jassert (object != nullptr); // a creation hook must make an object
    auto* raw = object.get();
    modelObjects.emplace (raw, std::move (object));
    return raw;
}

// Looks the address up without dereferencing it. The document is tested on its own because it is
// held in documentObject and not in the map.
bool DocumentController::isAlive (const ModelObject* object) const
{
    return object != nullptr && (object == documentObject.get() || modelObjects.count (object) > 0);
}

// Has to come before the editing functions, which dereference documentObject. The properties are
// stored directly, with no notification.
void DocumentController::createDocument (const DocumentProperties& properties)
{
    documentObject = doCreateDocument();
    jassert (documentObject != nullptr);
    documentObject->hostProperties = properties;
}

// Last step of each destroy function, after the object has left its parents' lists and its
// listeners have been told. Queued updates and editor views must let go of it first, since erasing
// the map entry deletes it and leaves the pointer dangling.
void DocumentController::destroyObject (const ModelObject* object)
{
    pendingModelUpdates.forget (*object);
    for (auto* view : editorViewList)
        view->forgetObject (object);
    modelObjects.erase (object);
}

// Covers a host that still has the region in a renderer: a debug build stops at the assertion, a
// release build removes it, so that no renderer keeps a pointer to a deleted region. The loops go
// on after a hit because several renderers may hold the same region.
void DocumentController::takeAwayFromRenderers (PlaybackRegion* region)
{
    for (auto* renderer : playbackRendererList)
    {
        if (contains (renderer->getPlaybackRegions(), region))
        {
            jassertfalse; // a host takes a region from every renderer before destroying it
            renderer->removePlaybackRegion (region);
        }
    }

    for (auto* renderer : editorRendererList)
    {
        if (contains (renderer->getPlaybackRegions(), region))
        {
            jassertfalse; // as above
            renderer->removePlaybackRegion (region);
        }
    }
}

void DocumentController::takeAwayFromRenderers (RegionSequence* sequence)
{
    for (auto* renderer : editorRendererList)
    {
        if (contains (renderer->getRegionSequences(), sequence))
        {
            jassertfalse; // a host takes a sequence from every renderer before destroying it
            renderer->removeRegionSequence (sequence);
        }
    }
}

//======================================================================================
// Editing cycles and model updates

void DocumentController::beginEditing()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! hostIsEditing); // hostIsEditing cycles do not nest
    // Listeners hear this while hostIsEditing is still false. endEditing mirrors it: the flag is
    // cleared first, and didEndEditing then arrives outside the cycle.
    notify (*documentObject, &DocumentListener::willBeginEditing, documentObject.get());
    hostIsEditing = true;
}

void DocumentController::endEditing()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing);
    // Sorting comes before the flag is cleared, so the reorder notification still falls inside the
    // cycle and listeners of didEndEditing find the sequences in their final order.
    sortRegionSequencesIfReordered();
    hostIsEditing = false;
    notify (*documentObject, &DocumentListener::didEndEditing, documentObject.get());
}

void DocumentController::sortRegionSequencesIfReordered()
{
    // Works on a copy so that the old order remains for comparison; if nothing moved, no
    // notification is sent. A stable sort keeps sequences with equal indexes in their present
    // order: A, B, C with indexes 2, 1, 2 become B, A, C, and a second run changes nothing.
    auto sorted = documentObject->sequenceList;
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const RegionSequence* a, const RegionSequence* b) { return a->getOrderIndex() < b->getOrderIndex(); });
    if (sorted == documentObject->sequenceList)
        return;

    documentObject->sequenceList = std::move (sorted);
    notify (*documentObject, &DocumentListener::didReorderRegionSequencesInDocument, documentObject.get());
}

// Listeners are called first, so an update they queue in willNotifyModelUpdates is still part of
// the delivery that follows. No editing cycle is required.
void DocumentController::notifyModelUpdates()
{
    JUCE_ASSERT_MESSAGE_THREAD
    notify (*documentObject, &DocumentListener::willNotifyModelUpdates, documentObject.get());
    pendingModelUpdates.deliver (hostServices.modelUpdate);
}

void DocumentController::updateDocumentProperties (const DocumentProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing); // the host changes the model only while hostIsEditing
    // Listeners get the new record while getName still returns the old name, so they can compare
    // the two. After the assignment they are called again without the record and read the new
    // values from the document.
    notify (*documentObject, &DocumentListener::willUpdateDocumentProperties, documentObject.get(), properties);
    documentObject->hostProperties = properties;
    notify (*documentObject, &DocumentListener::didUpdateDocumentProperties, documentObject.get());
}

//======================================================================================
// Musical contexts

MusicalContext* DocumentController::createMusicalContext (HostRef hostRef, const MusicalContextProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing);
    auto* context = adopt (doCreateMusicalContext (documentObject.get(), hostRef));
    context->hostProperties = properties;
    documentObject->contextList.push_back (context);
    notify (*documentObject, &DocumentListener::didAddMusicalContextToDocument, documentObject.get(), context);
    return context;
}

void DocumentController::updateMusicalContextProperties (MusicalContext* context, const MusicalContextProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (context));
    notify (*context, &MusicalContextListener::willUpdateMusicalContextProperties, context, properties);
    context->hostProperties = properties;
    notify (*context, &MusicalContextListener::didUpdateMusicalContextProperties, context);
}

// Stores nothing and reads no content: the scopes are just passed on to listeners. With flags
// 0x02, for example, affectNotes is false and the other four aspects count as changed. Unlike a
// property update, this may happen outside an editing cycle.
void DocumentController::updateMusicalContextContent (MusicalContext* context, ContentUpdateScopes scopes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (context));
    notify (*context, &MusicalContextListener::doUpdateMusicalContextContent, context, scopes);
}

void DocumentController::destroyMusicalContext (MusicalContext* context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (context));
    jassert (context->sequencesUsingContext.empty()); // no region sequence may still refer to it

    // The removal is announced while the context is still in the document's list, and
    // willDestroyMusicalContext comes after it has left. Both need a live object, so destroyObject
    // has to be last.
    notify (*documentObject, &DocumentListener::willRemoveMusicalContextFromDocument, documentObject.get(), context);
    erase (documentObject->contextList, context);
    notify (*context, &MusicalContextListener::willDestroyMusicalContext, context);
    destroyObject (context);
}

//======================================================================================
// Region sequences

RegionSequence* DocumentController::createRegionSequence (HostRef hostRef, const RegionSequenceProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing);
    auto* sequence = adopt (doCreateRegionSequence (documentObject.get(), hostRef));
    sequence->hostProperties = properties;
    // Appended whatever its order index; the list is put in order when the cycle ends, so until
    // then it may be unsorted.
    documentObject->sequenceList.push_back (sequence);
    notify (*documentObject, &DocumentListener::didAddRegionSequenceToDocument, documentObject.get(), sequence);

    // A sequence may come without a musical context and then joins no context list. The back
    // reference made here is what destroyMusicalContext checks for.
    if (auto* context = properties.musicalContext)
    {
        context->sequencesUsingContext.push_back (sequence);
        notify (*context, &MusicalContextListener::didAddRegionSequenceToMusicalContext, context, sequence);
    }

    return sequence;
}

void DocumentController::updateRegionSequenceProperties (RegionSequence* sequence, const RegionSequenceProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (sequence));
    notify (*sequence, &RegionSequenceListener::willUpdateRegionSequenceProperties, sequence, properties);

    auto* oldContext = sequence->hostProperties.musicalContext;
    auto* newContext = properties.musicalContext;
    // The old context is left before the new properties are stored, so its listeners still find it
    // in the sequence's properties. If the context is the same, neither list is touched and the
    // sequence keeps its place. A change from a context to null runs this half alone.
    if (oldContext != newContext && oldContext != nullptr)
    {
        notify (*oldContext, &MusicalContextListener::willRemoveRegionSequenceFromMusicalContext, oldContext, sequence);
        erase (oldContext->sequencesUsingContext, sequence);
    }

    sequence->hostProperties = withUnsentFieldsKept (properties, sequence->hostProperties);

    if (oldContext != newContext && newContext != nullptr)
    {
        newContext->sequencesUsingContext.push_back (sequence);
        notify (*newContext, &MusicalContextListener::didAddRegionSequenceToMusicalContext, newContext, sequence);
    }

    notify (*sequence, &RegionSequenceListener::didUpdateRegionSequenceProperties, sequence);
}

void DocumentController::destroyRegionSequence (RegionSequence* sequence)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (sequence));
    jassert (sequence->regionList.empty()); // a host destroys a sequence's regions first
    takeAwayFromRenderers (sequence);

    if (auto* context = sequence->hostProperties.musicalContext)
    {
        notify (*context, &MusicalContextListener::willRemoveRegionSequenceFromMusicalContext, context, sequence);
        erase (context->sequencesUsingContext, sequence);
    }

    notify (*documentObject, &DocumentListener::willRemoveRegionSequenceFromDocument, documentObject.get(), sequence);
    erase (documentObject->sequenceList, sequence);
    notify (*sequence, &RegionSequenceListener::willDestroyRegionSequence, sequence);
    destroyObject (sequence);
}

//======================================================================================
// Audio sources

AudioSource* DocumentController::createAudioSource (HostRef hostRef, const AudioSourceProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing);
    auto* source = adopt (doCreateAudioSource (documentObject.get(), hostRef));
    source->hostProperties = properties;
    documentObject->sourceList.push_back (source);
    notify (*documentObject, &DocumentListener::didAddAudioSourceToDocument, documentObject.get(), source);
    return source;
}

void DocumentController::updateAudioSourceProperties (AudioSource* source, const AudioSourceProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (source));
    notify (*source, &AudioSourceListener::willUpdateAudioSourceProperties, source, properties);
    source->hostProperties = properties;
    notify (*source, &AudioSourceListener::didUpdateAudioSourceProperties, source);
}

void DocumentController::updateAudioSourceContent (AudioSource* source, ContentUpdateScopes scopes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (source));
    notify (*source, &AudioSourceListener::doUpdateAudioSourceContent, source, scopes);
}

void DocumentController::enableAudioSourceSamplesAccess (AudioSource* source, bool enable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (source));
    // A repeated request ends here, so listeners get a will and a did call for each real change
    // and can pair them.
    if (source->isSampleAccessEnabled() == enable)
        return;

    // When access is being turned off, listeners are told while isSampleAccessEnabled still
    // returns true. When it is turned on, the flag is already set by the time of the second call.
    notify (*source, &AudioSourceListener::willEnableAudioSourceSamplesAccess, source, enable);
    source->sampleAccessEnabled = enable;
    notify (*source, &AudioSourceListener::didEnableAudioSourceSamplesAccess, source, enable);
}

// Changes a flag and nothing else: the source stays alive, in the document's list and with its
// modifications, so passing false later brings it back as it was.
void DocumentController::deactivateAudioSourceForUndoHistory (AudioSource* source, bool deactivate)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (source));
    if (source->isDeactivatedForUndoHistory() == deactivate)
        return;

    notify (*source, &AudioSourceListener::willDeactivateAudioSourceForUndoHistory, source, deactivate);
    source->deactivatedForUndo = deactivate;
    notify (*source, &AudioSourceListener::didDeactivateAudioSourceForUndoHistory, source, deactivate);
}

void DocumentController::destroyAudioSource (AudioSource* source)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (source));
    jassert (source->modificationList.empty()); // a host destroys a source's modifications first

    notify (*documentObject, &DocumentListener::willRemoveAudioSourceFromDocument, documentObject.get(), source);
    erase (documentObject->sourceList, source);
    notify (*source, &AudioSourceListener::willDestroyAudioSource, source);
    destroyObject (source);
}

//======================================================================================
// Audio modifications

AudioModification* DocumentController::createAudioModification (AudioSource* source,
                                                                HostRef hostRef,
                                                                const AudioModificationProperties& properties)
{
    return addAudioModification (source, hostRef, properties, nullptr);
}

AudioModification* DocumentController::cloneAudioModification (AudioModification* original,
                                                               HostRef hostRef,
                                                               const AudioModificationProperties& properties)
{
    jassert (isAlive (original));
    return addAudioModification (&original->getAudioSource(), hostRef, properties, original);
}

AudioModification* DocumentController::addAudioModification (AudioSource* source,
                                                             HostRef hostRef,
                                                             const AudioModificationProperties& properties,
                                                             const AudioModification* modificationToClone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (source));
    // The original, or null for a modification made from scratch, goes to the creation hook, which
    // has to take over any state the clone needs; the controller itself copies none. The
    // properties come from the host's record, for a clone too.
    auto* modification = adopt (doCreateAudioModification (source, hostRef, modificationToClone));
    modification->hostProperties = properties;
    source->modificationList.push_back (modification);
    notify (*source, &AudioSourceListener::didAddAudioModificationToAudioSource, source, modification);
    return modification;
}

void DocumentController::updateAudioModificationProperties (AudioModification* modification,
                                                            const AudioModificationProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (modification));
    notify (*modification, &AudioModificationListener::willUpdateAudioModificationProperties, modification, properties);
    modification->hostProperties = properties;
    notify (*modification, &AudioModificationListener::didUpdateAudioModificationProperties, modification);
}

void DocumentController::deactivateAudioModificationForUndoHistory (AudioModification* modification, bool deactivate)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (modification));
    if (modification->isDeactivatedForUndoHistory() == deactivate)
        return;

    notify (*modification, &AudioModificationListener::willDeactivateAudioModificationForUndoHistory, modification, deactivate);
    modification->deactivatedForUndo = deactivate;
    notify (*modification, &AudioModificationListener::didDeactivateAudioModificationForUndoHistory, modification, deactivate);
}

void DocumentController::destroyAudioModification (AudioModification* modification)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (modification));
    jassert (modification->regionList.empty()); // a host destroys a modification's regions first

    // The source is fetched while the modification still exists. It is the source that lists
    // modifications, so its listeners hear of the removal and the document's do not.
    auto& source = modification->getAudioSource();
    notify (source, &AudioSourceListener::willRemoveAudioModificationFromAudioSource, &source, modification);
    erase (source.modificationList, modification);
    notify (*modification, &AudioModificationListener::willDestroyAudioModification, modification);
    destroyObject (modification);
}

//======================================================================================
// Playback regions

PlaybackRegion* DocumentController::createPlaybackRegion (AudioModification* modification,
                                                          HostRef hostRef,
                                                          const PlaybackRegionProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (modification));
    auto* region = adopt (doCreatePlaybackRegion (modification, hostRef));
    region->hostProperties = properties;

    // The region gets two parents, first its modification and then, if the host named one, its
    // sequence. While the modification's listeners run, the region's properties already name the
    // sequence, but the sequence's list does not contain the region yet.
    modification->regionList.push_back (region);
    notify (*modification, &AudioModificationListener::didAddPlaybackRegionToAudioModification, modification, region);

    if (auto* sequence = properties.regionSequence)
    {
        sequence->regionList.push_back (region);
        notify (*sequence, &RegionSequenceListener::didAddPlaybackRegionToRegionSequence, sequence, region);
    }

    return region;
}

void DocumentController::updatePlaybackRegionProperties (PlaybackRegion* region, const PlaybackRegionProperties& properties)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (region));
    notify (*region, &PlaybackRegionListener::willUpdatePlaybackRegionProperties, region, properties);

    auto* oldSequence = region->hostProperties.regionSequence;
    auto* newSequence = properties.regionSequence;
    // An update can change a region's sequence but not its modification. In a move from sequence A
    // to B, A's listeners run first, with the region still in A's list; between the two steps it
    // is in neither. A record with the same sequence skips both, so the region keeps its position.
    if (oldSequence != newSequence && oldSequence != nullptr)
    {
        notify (*oldSequence, &RegionSequenceListener::willRemovePlaybackRegionFromRegionSequence, oldSequence, region);
        erase (oldSequence->regionList, region);
    }

    region->hostProperties = withUnsentFieldsKept (properties, region->hostProperties);

    if (oldSequence != newSequence && newSequence != nullptr)
    {
        newSequence->regionList.push_back (region);
        notify (*newSequence, &RegionSequenceListener::didAddPlaybackRegionToRegionSequence, newSequence, region);
    }

    notify (*region, &PlaybackRegionListener::didUpdatePlaybackRegionProperties, region);
}

void DocumentController::destroyPlaybackRegion (PlaybackRegion* region)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing && isAlive (region));
    takeAwayFromRenderers (region);

    // The sequence is left before the modification, the reverse of creation. The region's
    // properties go on naming the sequence afterwards, so in later callbacks they are no proof of
    // membership.
    if (auto* sequence = region->hostProperties.regionSequence)
    {
        notify (*sequence, &RegionSequenceListener::willRemovePlaybackRegionFromRegionSequence, sequence, region);
        erase (sequence->regionList, region);
    }

    auto& modification = region->getAudioModification();
    notify (modification, &AudioModificationListener::willRemovePlaybackRegionFromAudioModification, &modification, region);
    erase (modification.regionList, region);

    // By now neither parent lists the region, but the object is still intact; this is the last
    // moment at which a listener can use it.
    notify (*region, &PlaybackRegionListener::willDestroyPlaybackRegion, region);
    destroyObject (region);
}
} // namespace arakit
