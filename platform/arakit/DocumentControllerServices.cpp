// The document controller's services around the model graph: what the plug-in tells
// the host, the content it offers, the document archive, the renderers and views of
// bound instances, and the default hooks.

#include "platform/arakit/DocumentController.h"

#include "platform/arakit/ArchiveInputStream.h"
#include "platform/arakit/ArchiveOutputStream.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/EditorView.h"
#include "platform/arakit/Factory.h"
#include "platform/arakit/MusicalContext.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "platform/arakit/RegionSequence.h"
#include "platform/arakit/RestoreObjectsFilter.h"
#include "platform/arakit/StoreObjectsFilter.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace arakit
{
//======================================================================================
// What the plug-in tells the host

void DocumentController::notifyAudioModificationContentChanged (AudioModification* modification, ContentUpdateScopes scopes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isAlive (modification))
    {
        jassertfalse; // the modification was destroyed, or belongs to another document
        return;
    }

    // The controller and the modification's listeners hear of the change inside this call, while
    // the host hears of it only when notifyModelUpdates next sends the queue. Both steps
    // dereference the pointer, so they have to stay below the isAlive check.
    notify (*modification, &AudioModificationListener::didUpdateAudioModificationContent, modification, scopes);
    pendingModelUpdates.addAudioModificationChange (*modification, scopes);
}

void DocumentController::notifyPlaybackRegionContentChanged (PlaybackRegion* region, ContentUpdateScopes scopes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isAlive (region))
    {
        jassertfalse; // the region was destroyed, or belongs to another document
        return;
    }

    // Listeners get one notification per call, with just that call's scopes. Three calls for one
    // region before a model update therefore give a listener three notifications, but the host a
    // single combined change.
    notify (*region, &PlaybackRegionListener::didUpdatePlaybackRegionContent, region, scopes);
    pendingModelUpdates.addPlaybackRegionChange (*region, scopes);
}

// The three progress functions neither assert the message thread nor ask isAlive, because an
// analysis may report from another thread. The caller has to make sure the source outlives the
// call. No listener is told; the state only goes into the queue.
void DocumentController::notifyAudioSourceAnalysisProgressStarted (AudioSource* source)
{
    pendingModelUpdates.reportProgress (*source, AnalysisProgressState::started, 0.0f);
}

void DocumentController::notifyAudioSourceAnalysisProgressUpdated (AudioSource* source, float value)
{
    // The value is passed on as given, so keeping it between 0 and 1 is up to the caller. The
    // start and completion reports fix theirs at 0 and 1.
    pendingModelUpdates.reportProgress (*source, AnalysisProgressState::updated, value);
}

void DocumentController::notifyAudioSourceAnalysisProgressCompleted (AudioSource* source)
{
    pendingModelUpdates.reportProgress (*source, AnalysisProgressState::completed, 1.0f);
}

void DocumentController::getPlaybackRegionHeadAndTailTime (const PlaybackRegion* region, double& headTime, double& tailTime) const
{
    // Both results are set before the hook runs, so an override may write only the one it needs.
    // If it sets just the tail to 0.5, the caller gets a head of 0.0 and a tail of 0.5 instead of
    // whatever its variables held before.
    headTime = 0.0;
    tailTime = 0.0;
    doGetPlaybackRegionHeadAndTailTime (region, &headTime, &tailTime);
}

//======================================================================================
// Content the plug-in offers

bool DocumentController::isAudioSourceContentAvailable (const AudioSource* source, ContentType type)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (source));
    // In this and the other content queries the checks above are assertions, which do not turn the
    // call back in a release build as the content notifications do. The host has to pass an object
    // that is still alive.
    return doIsAudioSourceContentAvailable (source, type);
}

ContentGrade DocumentController::getAudioSourceContentGrade (const AudioSource* source, ContentType type)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (source));
    // Availability is not asked first, so an override must also have an answer for types it does
    // not offer.
    return doGetAudioSourceContentGrade (source, type);
}

bool DocumentController::isAudioSourceContentAnalysisIncomplete (const AudioSource* source, ContentType type)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (source));
    return doIsAudioSourceContentAnalysisIncomplete (source, type);
}

void DocumentController::requestAudioSourceContentAnalysis (AudioSource* source, const std::vector<ContentType>& types)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (source));
    // The hook runs on the message thread and has no result to return. Progress goes back to the
    // host through the notifyAudioSourceAnalysisProgress functions.
    doRequestAudioSourceContentAnalysis (source, types);
}

bool DocumentController::isPlaybackRegionContentAvailable (const PlaybackRegion* region, ContentType type)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (region));
    return doIsPlaybackRegionContentAvailable (region, type);
}

ContentGrade DocumentController::getPlaybackRegionContentGrade (const PlaybackRegion* region, ContentType type)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (region));
    return doGetPlaybackRegionContentGrade (region, type);
}

std::unique_ptr<ContentReader> DocumentController::createPlaybackRegionContentReader (PlaybackRegion* region,
                                                                                      ContentType type,
                                                                                      const TimeRange* range)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (isAlive (region));
    // A null range reaches the hook unchanged, so an override must test the pointer before it
    // reads the range. The reader, or null, passes straight to the caller and the controller keeps
    // no reference to it.
    return doCreatePlaybackRegionContentReader (region, type, range);
}

//======================================================================================
// The document archive

bool DocumentController::storeObjectsToArchive (HostRef archiveWriter, const StoreObjectsFilter* filter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ArchiveOutputStream output (*hostServices.archiving, archiveWriter);
    const StoreObjectsFilter everything (*documentObject);
    const bool stored = doStoreObjectsToStream (output, filter != nullptr ? filter : &everything);
    // The stream is asked only after the hook has finished writing. A hook that returns true after
    // a failed write still gives false here, and so does a hook that returns false on an intact
    // stream.
    return stored && ! output.failed();
}

bool DocumentController::restoreObjectsFromArchive (HostRef archiveReader, const RestoreObjectsFilter* filter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hostIsEditing); // hosts restore inside an hostIsEditing cycle

    // The archive's ID is checked before any stream is made, so the restore hook never sees data
    // in a format the factory does not accept. A refusal leaves the model untouched.
    const auto archiveID = hostServices.archiving->getDocumentArchiveID (archiveReader);
    if (! plugInFactory.canReadDocumentArchive (archiveID))
    {
        juce::Logger::writeToLog ("The document archive \"" + archiveID + "\" was written by another plug-in and is not read.");
        return false;
    }

    ArchiveInputStream input (*hostServices.archiving, archiveReader);
    const RestoreObjectsFilter everything (*documentObject);
    return doRestoreObjectsFromStream (input, filter != nullptr ? filter : &everything);
}

//======================================================================================
// Renderers and editor views of bound plug-in instances

std::unique_ptr<PlaybackRenderer> DocumentController::createPlaybackRenderer()
{
    auto renderer = doCreatePlaybackRenderer();
    jassert (renderer != nullptr);
    // The list holds a plain pointer while ownership goes to the caller. The entry stays valid
    // only because the renderer's destructor takes it out again through forgetRenderer; the editor
    // renderer and view lists work the same way.
    playbackRendererList.push_back (renderer.get());
    return renderer;
}

std::unique_ptr<EditorRenderer> DocumentController::createEditorRenderer()
{
    auto renderer = doCreateEditorRenderer();
    jassert (renderer != nullptr);
    editorRendererList.push_back (renderer.get());
    return renderer;
}

std::unique_ptr<EditorView> DocumentController::createEditorView()
{
    auto view = doCreateEditorView();
    jassert (view != nullptr);
    editorViewList.push_back (view.get());
    return view;
}

// The forget functions run from the destructors of the objects concerned, when any subclass part
// is already gone, so they only compare addresses. A pointer that is not in the list changes
// nothing, and the remaining entries keep their order.
void DocumentController::forgetRenderer (const PlaybackRenderer* renderer)
{
    playbackRendererList.erase (std::remove (playbackRendererList.begin(), playbackRendererList.end(), renderer), playbackRendererList.end());
}

void DocumentController::forgetRenderer (const EditorRenderer* renderer)
{
    editorRendererList.erase (std::remove (editorRendererList.begin(), editorRendererList.end(), renderer), editorRendererList.end());
}

void DocumentController::forgetEditorView (const EditorView* view)
{
    editorViewList.erase (std::remove (editorViewList.begin(), editorViewList.end(), view), editorViewList.end());
}

//======================================================================================
// Default hooks

std::unique_ptr<Document> DocumentController::doCreateDocument()
{
    return std::make_unique<Document> (*this);
}

std::unique_ptr<MusicalContext> DocumentController::doCreateMusicalContext (Document* doc, HostRef hostRef)
{
    return std::make_unique<MusicalContext> (*doc, hostRef);
}

std::unique_ptr<RegionSequence> DocumentController::doCreateRegionSequence (Document* doc, HostRef hostRef)
{
    return std::make_unique<RegionSequence> (*doc, hostRef);
}

std::unique_ptr<AudioSource> DocumentController::doCreateAudioSource (Document* doc, HostRef hostRef)
{
    return std::make_unique<AudioSource> (*doc, hostRef);
}

// The unnamed parameter is the modification being cloned. The default makes the same new object
// with or without it, so a subclass that keeps state of its own in a modification has to override
// this hook and copy that state.
std::unique_ptr<AudioModification> DocumentController::doCreateAudioModification (AudioSource* source,
                                                                                  HostRef hostRef,
                                                                                  const AudioModification*)
{
    return std::make_unique<AudioModification> (*source, hostRef);
}

std::unique_ptr<PlaybackRegion> DocumentController::doCreatePlaybackRegion (AudioModification* modification, HostRef hostRef)
{
    return std::make_unique<PlaybackRegion> (*modification, hostRef);
}

// The base class has no renderer to offer. A plug-in whose instances take this role must override
// the hook, since createPlaybackRenderer asserts that the result is not null; the same holds for
// the editor renderer.
std::unique_ptr<PlaybackRenderer> DocumentController::doCreatePlaybackRenderer()
{
    return nullptr;
}

std::unique_ptr<EditorRenderer> DocumentController::doCreateEditorRenderer()
{
    return nullptr;
}

// Unlike the renderers, a plain view is usable without a subclass: it stores the selection and
// hidden sequences and passes them to its listeners.
std::unique_ptr<EditorView> DocumentController::doCreateEditorView()
{
    return std::make_unique<EditorView> (*this);
}

// The content defaults agree with each other: nothing is available, the grade is initial, no
// analysis is pending and no reader is made. A subclass that overrides one for a content type
// should override the matching ones too.
bool DocumentController::doIsAudioSourceContentAvailable (const AudioSource*, ContentType)
{
    return false;
}

ContentGrade DocumentController::doGetAudioSourceContentGrade (const AudioSource*, ContentType)
{
    return ContentGrade::initial;
}

bool DocumentController::doIsAudioSourceContentAnalysisIncomplete (const AudioSource*, ContentType)
{
    return false;
}

void DocumentController::doRequestAudioSourceContentAnalysis (AudioSource*, const std::vector<ContentType>&) {}

bool DocumentController::doIsPlaybackRegionContentAvailable (const PlaybackRegion*, ContentType)
{
    return false;
}

ContentGrade DocumentController::doGetPlaybackRegionContentGrade (const PlaybackRegion*, ContentType)
{
    return ContentGrade::initial;
}

std::unique_ptr<ContentReader> DocumentController::doCreatePlaybackRegionContentReader (PlaybackRegion*, ContentType, const TimeRange*)
{
    return nullptr;
}

void DocumentController::doGetPlaybackRegionHeadAndTailTime (const PlaybackRegion*, double* headTime, double* tailTime) const
{
    *headTime = 0.0;
    *tailTime = 0.0;
}

// With no state to write, doing nothing counts as success. Returning false would make
// storeObjectsToArchive report a failure for each plug-in that has nothing to store.
bool DocumentController::doStoreObjectsToStream (ArchiveOutputStream&, const StoreObjectsFilter*)
{
    return true;
}

// This is reached only for an archive whose ID the factory accepts. It leaves the stream unread
// and still reports success, matching the default store hook.
bool DocumentController::doRestoreObjectsFromStream (ArchiveInputStream&, const RestoreObjectsFilter*)
{
    return true;
}
} // namespace arakit
