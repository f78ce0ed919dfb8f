// The simulated host's sessions with the plug-in beyond the model graph: reading its
// note content, the document archive, binding instances, assigning what their
// renderers and views show, and rendering.

#include "platform/arakit/host/SimulatedHost.h"

#include "platform/arakit/RestoreObjectsFilter.h"
#include "platform/arakit/StoreObjectsFilter.h"

namespace arakit::host
{
//======================================================================================
// Content the plug-in offers

std::optional<SimulatedHost::NoteContent> SimulatedHost::readNoteContent (PlaybackRegion* region, std::optional<TimeRange> range)
{
    // The lambda names its return type because its exits return std::nullopt in some places and a
    // NoteContent in another, which could not be deduced as one type. Whatever it returns is
    // passed on as the result.
    return checker.guard ("readNoteContent", [&]() -> std::optional<NoteContent> {
        if (! controller->isPlaybackRegionContentAvailable (region, ContentType::notes))
            return std::nullopt;

        NoteContent content;
        content.grade = controller->getPlaybackRegionContentGrade (region, ContentType::notes);

        // The pointer refers to this function's own copy of the range, which outlives the reader.
        // Null stands for no range given.
        const auto reader = controller->createPlaybackRegionContentReader (region, ContentType::notes, range ? &*range : nullptr);
        if (reader == nullptr)
        {
            // The plug-in has already said that notes are available, so a null reader is reported
            // as a broken promise and not taken as "no notes".
            checker.report ("The plug-in offered notes for a playback region but made no reader for them.");
            return std::nullopt;
        }

        // A count of zero still returns a NoteContent with its grade and an empty list, which
        // differs from the nullopt that means no notes are offered.
        const auto count = reader->getEventCount();
        // The cast is unchecked and relies on the reader having been made for ContentType::notes.
        // Each note is copied by value, as the reader is destroyed when the lambda ends.
        for (int i = 0; i < count; ++i)
            content.notes.push_back (*static_cast<const ContentNote*> (reader->getDataForEvent (i)));
        return content;
    });
}

//======================================================================================
// The document archive

SimulatedHost::StoreResult SimulatedHost::storeArchive (std::optional<StoreRequest> request, ArchiveFaults faults)
{
    const auto writer = archives.beginWriting (factory.getConfiguration().documentArchiveID, faults);

    // The optional keeps the filter alive on the stack until the store call returns. When it stays
    // empty, the plug-in gets a null pointer.
    std::optional<StoreObjectsFilter> filter;
    // A default StoreRequest still makes a filter, with document data and an empty list of
    // modifications, so it is not the same as passing no request.
    if (request.has_value())
        filter.emplace (request->documentData, request->audioModifications);

    const bool stored = checker.guard ("storeObjectsToArchive", [&] {
        return controller->storeObjectsToArchive (writer, filter ? &*filter : nullptr);
    });
    // Braced initialisers run from left to right, and the writer is finished even when storing
    // failed, so the result then carries succeeded = false next to whatever archive finishWriting
    // returns.
    return { stored, archives.finishWriting (writer) };
}

bool SimulatedHost::restoreArchive (const Archive& archive, std::optional<RestoreRequest> request)
{
    // A jassert checks this in debug builds only, so callers must have called beginEditing() or be
    // inside edit().
    jassert (editing); // hosts restore inside an editing cycle
    const auto reader = archives.beginReading (archive);

    std::optional<RestoreObjectsFilter> filter;
    // Unlike the store filter, this one also takes the document, along with the map from archived
    // IDs to current ones.
    if (request.has_value())
        filter.emplace (getDocument(), request->documentData, request->currentIDsForArchivedIDs);

    const bool restored = checker.guard ("restoreObjectsFromArchive", [&] {
        return controller->restoreObjectsFromArchive (reader, filter ? &*filter : nullptr);
    });
    // The reader is finished whether or not the plug-in accepted the archive, so the answer is
    // kept in a local first.
    archives.finishReading (reader);
    return restored;
}

//======================================================================================
// Plug-in instances

AudioProcessorExtension& SimulatedHost::extensionOf (juce::AudioProcessor& processor)
{
    // The cast goes sideways from the JUCE processor to the extension, so it succeeds only when
    // the processor's class derives from both.
    auto* extension = dynamic_cast<AudioProcessorExtension*> (&processor);
    jassert (extension != nullptr); // only processors with the ARA extension can be bound
    return *extension;
}

void SimulatedHost::bind (juce::AudioProcessor& processor, InstanceRoles roles)
{
    // The lookup stays outside the guard, so the guard covers only the call into the plug-in. The
    // methods below follow the same pattern.
    auto& extension = extensionOf (processor);
    checker.guard ("bindToDocumentController", [&] { extension.bindToARA (*controller, roles); });
}

void SimulatedHost::addToPlaybackRenderer (juce::AudioProcessor& processor, PlaybackRegion* region)
{
    // The renderer is fetched from the extension at each call and not stored here, so bind() with
    // the matching role has to come first.
    auto* renderer = extensionOf (processor).getPlaybackRenderer();
    jassert (renderer != nullptr); // the instance was not bound as playback renderer
    checker.guard ("addPlaybackRegion", [&] { renderer->addPlaybackRegion (region); });
}

void SimulatedHost::removeFromPlaybackRenderer (juce::AudioProcessor& processor, PlaybackRegion* region)
{
    auto* renderer = extensionOf (processor).getPlaybackRenderer();
    jassert (renderer != nullptr);
    checker.guard ("removePlaybackRegion", [&] { renderer->removePlaybackRegion (region); });
}

// This overload and the next differ only in the pointer type, so a literal nullptr as the second
// argument would be ambiguous.
void SimulatedHost::addToEditorRenderer (juce::AudioProcessor& processor, PlaybackRegion* region)
{
    auto* renderer = extensionOf (processor).getEditorRenderer();
    jassert (renderer != nullptr); // the instance was not bound as editor renderer
    checker.guard ("addPlaybackRegion", [&] { renderer->addPlaybackRegion (region); });
}

void SimulatedHost::addToEditorRenderer (juce::AudioProcessor& processor, RegionSequence* sequence)
{
    auto* renderer = extensionOf (processor).getEditorRenderer();
    jassert (renderer != nullptr);
    checker.guard ("addRegionSequence", [&] { renderer->addRegionSequence (sequence); });
}

void SimulatedHost::removeFromEditorRenderer (juce::AudioProcessor& processor, PlaybackRegion* region)
{
    auto* renderer = extensionOf (processor).getEditorRenderer();
    jassert (renderer != nullptr);
    checker.guard ("removePlaybackRegion", [&] { renderer->removePlaybackRegion (region); });
}

// Makes one call for the sequence and none for its regions; a region that was added singly is
// taken out through the other overload.
void SimulatedHost::removeFromEditorRenderer (juce::AudioProcessor& processor, RegionSequence* sequence)
{
    auto* renderer = extensionOf (processor).getEditorRenderer();
    jassert (renderer != nullptr);
    checker.guard ("removeRegionSequence", [&] { renderer->removeRegionSequence (sequence); });
}

void SimulatedHost::selectInEditorView (juce::AudioProcessor& processor, const ViewSelection& selection)
{
    auto* view = extensionOf (processor).getEditorView();
    jassert (view != nullptr); // the instance was not bound as editor view
    checker.guard ("notifySelection", [&] { view->notifySelection (selection); });
}

// The whole list goes over in one call, and an empty list is passed on too.
void SimulatedHost::hideInEditorView (juce::AudioProcessor& processor, const std::vector<RegionSequence*>& sequences)
{
    auto* view = extensionOf (processor).getEditorView();
    jassert (view != nullptr);
    checker.guard ("notifyHideRegionSequences", [&] { view->notifyHideRegionSequences (sequences); });
}

//======================================================================================
// Rendering

void SimulatedHost::prepareToPlay (juce::AudioProcessor& processor, double sampleRate, int maximumBlockSize)
{
    // JUCE's prepareToPlay does not store these values itself. Setting them first lets
    // getSampleRate() and getBlockSize() return the new ones while the plug-in prepares.
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    checker.guard ("prepareToPlay", [&] { processor.prepareToPlay (sampleRate, maximumBlockSize); });
}

void SimulatedHost::releaseResources (juce::AudioProcessor& processor)
{
    checker.guard ("releaseResources", [&] { processor.releaseResources(); });
}

std::unique_ptr<RenderJob> SimulatedHost::startRendering (juce::AudioProcessor& processor, RenderRequest request)
{
    // No guard wraps this call; the job gets the checker itself. The processor is passed by
    // reference and must stay alive while the job renders.
    return std::make_unique<RenderJob> (processor, std::move (request), checker);
}

juce::AudioBuffer<float> SimulatedHost::render (juce::AudioProcessor& processor, RenderRequest request)
{
    // The job lives on the stack, so it is gone when this returns and only the output buffer is
    // left.
    RenderJob job (processor, std::move (request), checker);
    return job.waitForOutput();
}
} // namespace arakit::host
