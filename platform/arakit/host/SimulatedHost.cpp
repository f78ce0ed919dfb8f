// The simulated host's document: its creation and destruction, editing cycles, model
// updates and the objects of the model graph.

#include "platform/arakit/host/SimulatedHost.h"

#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/PlaybackRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace arakit::host
{
namespace
{
    // Compares pointers, not contents. The remove methods use it to ask a renderer to drop only
    // items it actually holds.
    template <typename Item>
    bool contains (const std::vector<Item*>& items, const Item* item)
    {
        return std::find (items.begin(), items.end(), item) != items.end();
    }
} // namespace

SimulatedHost::SimulatedHost (const Factory& plugInFactory)
    : SimulatedHost (plugInFactory, Services {})
{}

// Sets up the host's interfaces and has the factory make the document controller from them. Audio
// access and archiving are always offered; the other three are passed as null when their service
// is switched off, which lets a test run the plug-in against a host that lacks them.
SimulatedHost::SimulatedHost (const Factory& plugInFactory, Services services, const DocumentProperties& documentProperties)
    : factory (plugInFactory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    HostInterfaces interfaces;
    interfaces.audioAccess = &audioAccess;
    interfaces.archiving = &archives;
    interfaces.contentAccess = services.contentAccess ? &musicalContent : nullptr;
    interfaces.modelUpdate = services.modelUpdates ? &modelUpdates : nullptr;
    interfaces.playback = services.playbackController ? &playbackRequests : nullptr;

    controller = checker.guard ("createDocumentController",
                                [&] { return factory.createDocumentController (interfaces, documentProperties); });
    jassert (controller != nullptr); // the factory must make a controller
}

// Empties the document first, through the same remove methods a test uses, so the checks for
// leftover readers run here as well. The controller is destroyed only if no renderer or editor
// view is still registered with it.
SimulatedHost::~SimulatedHost()
{
    if (controller == nullptr)
        return;

    removeEverything();

    if (! controller->getPlaybackRenderers().empty() || ! controller->getEditorRenderers().empty()
        || ! controller->getEditorViews().empty())
    {
        // Destroying the controller now would leave the instances' renderers dangling.
        checker.report ("The document was destroyed while plug-in instances were still bound to it.");
        // release() gives up ownership without deleting, so the controller is deliberately leaked
        // and the instances bound to it keep a valid object.
        controller.release();
        return;
    }

    checker.guard ("destroyDocumentController", [&] { controller.reset(); });
}

// Works inside or outside an editing cycle: it opens one only if none is open and closes only the
// one it opened, so a caller's own cycle stays open.
void SimulatedHost::removeEverything()
{
    const bool openedCycle = ! editing;
    if (openedCycle)
        beginEditing();

    // Sequences go first, taking their playback regions along, then sources with their
    // modifications and any regions left. Contexts come last because removeMusicalContext requires
    // that no sequence refers to them. Each pass asks for the list anew, as the removal changes
    // it; the loops end only because the controller drops destroyed objects from its lists.
    while (! getDocument().getRegionSequences().empty())
        removeRegionSequence (getDocument().getRegionSequences().back());
    while (! getDocument().getAudioSources().empty())
        removeAudioSource (getDocument().getAudioSources().back());
    while (! getDocument().getMusicalContexts().empty())
        removeMusicalContext (getDocument().getMusicalContexts().back());

    if (openedCycle)
        endEditing();
}

//======================================================================================
// Editing cycles and model updates

void SimulatedHost::beginEditing()
{
    jassert (! editing); // the test script opened a cycle twice
    checker.guard ("beginEditing", [&] { controller->beginEditing(); });
    // The flag is set after the controller has opened the cycle and cleared before it closes it,
    // so it is true only between the two calls. Model edits made from within either call trip the
    // editing assertions.
    editing = true;
}

void SimulatedHost::endEditing()
{
    jassert (editing);
    editing = false;
    checker.guard ("endEditing", [&] { controller->endEditing(); });
}

// Gives the plug-in its turn to send model notices. Those it sends through the host's model update
// interface end up in modelUpdates, provided that service was offered at construction.
void SimulatedHost::runModelUpdate()
{
    checker.guard ("notifyModelUpdates", [&] { controller->notifyModelUpdates(); });
}

void SimulatedHost::updateDocumentProperties (const DocumentProperties& properties)
{
    jassert (editing); // hosts change the model only inside editing cycles
    checker.guard ("updateDocumentProperties", [&] { controller->updateDocumentProperties (properties); });
}

//======================================================================================
// Musical contexts

MusicalContext* SimulatedHost::addMusicalContext (const MusicalContextProperties& properties, const MusicalContextContent& content)
{
    jassert (editing);
    // The reference and its content are in place before the plug-in hears of the context, since it
    // may ask for the content from within createMusicalContext. Without them that query would be
    // reported as naming an unknown object.
    const auto ref = objects.add (HostObjects::Kind::musicalContext);
    musicalContent.setContent (ref, content);
    return checker.guard ("createMusicalContext", [&] { return controller->createMusicalContext (ref, properties); });
}

void SimulatedHost::updateMusicalContextProperties (MusicalContext* context, const MusicalContextProperties& properties)
{
    jassert (editing);
    checker.guard ("updateMusicalContextProperties", [&] { controller->updateMusicalContextProperties (context, properties); });
}

void SimulatedHost::updateMusicalContextContent (MusicalContext* context, const MusicalContextContent& content, ContentUpdateScopes scopes)
{
    // The new content is stored before the plug-in is told, so a reader opened in response sees
    // the new events. Readers opened earlier go on delivering the old ones. The scopes are only
    // passed on; the stored content is replaced as a whole whatever they say.
    musicalContent.setContent (context->getHostRef(), content);
    checker.guard ("updateMusicalContextContent", [&] { controller->updateMusicalContextContent (context, scopes); });
}

void SimulatedHost::removeMusicalContext (MusicalContext* context)
{
    jassert (editing);
    jassert (context->getRegionSequences().empty()); // the test script must remove or move its sequences first
    // The reference is fetched first because the context must not be touched once the controller
    // has destroyed it.
    const auto ref = context->getHostRef();
    checker.guard ("destroyMusicalContext", [&] { controller->destroyMusicalContext (context); });
    // Checked after the controller's call, so the plug-in may still close its content readers
    // while it destroys the context. The reference is marked destroyed last, as closing or using a
    // reader before that is still allowed.
    musicalContent.contextDestroyed (ref);
    objects.markDestroyed (ref);
}

//======================================================================================
// Region sequences

RegionSequence* SimulatedHost::addRegionSequence (const RegionSequenceProperties& properties)
{
    jassert (editing);
    // Registered before the call, so the sequence already has a live reference when the plug-in
    // sees it.
    const auto ref = objects.add (HostObjects::Kind::regionSequence);
    return checker.guard ("createRegionSequence", [&] { return controller->createRegionSequence (ref, properties); });
}

void SimulatedHost::updateRegionSequenceProperties (RegionSequence* sequence, const RegionSequenceProperties& properties)
{
    jassert (editing);
    checker.guard ("updateRegionSequenceProperties", [&] { controller->updateRegionSequenceProperties (sequence, properties); });
}

void SimulatedHost::removeRegionSequence (RegionSequence* sequence)
{
    jassert (editing);
    // Regions must go before their sequence. The list is read again on each pass because
    // removePlaybackRegion shortens it, and taking the last one avoids holding an iterator across
    // that change.
    while (! sequence->getPlaybackRegions().empty())
        removePlaybackRegion (sequence->getPlaybackRegions().back());

    // Editor renderers can hold the sequence itself, apart from its regions, so it is taken out of
    // them before it is destroyed. The loop walks a copy of the list, which stays valid even if
    // the controller's own list changes during a call.
    for (auto* renderer : std::vector<EditorRenderer*> (controller->getEditorRenderers()))
        if (contains (renderer->getRegionSequences(), sequence))
            checker.guard ("removeRegionSequence", [&] { renderer->removeRegionSequence (sequence); });

    const auto ref = sequence->getHostRef();
    checker.guard ("destroyRegionSequence", [&] { controller->destroyRegionSequence (sequence); });
    objects.markDestroyed (ref);
}

//======================================================================================
// Audio sources

AudioSource* SimulatedHost::addAudioSource (AudioSourceProperties properties, juce::AudioBuffer<float> samples)
{
    jassert (editing);
    // Count and channels are taken from the buffer and overwrite what the caller put in the
    // properties: a stereo buffer of 48000 samples gives 48000 and 2. This has to happen before
    // the buffer is moved away below. The sample rate is left as the caller set it, since a buffer
    // carries none.
    properties.sampleCount = samples.getNumSamples();
    properties.channelCount = samples.getNumChannels();
    const auto ref = objects.add (HostObjects::Kind::audioSource);
    // The samples are stored before the plug-in learns of the source, so that its reference is
    // already known to the audio access if a reader is requested early.
    audioAccess.addSource (ref, std::move (samples));
    return addAudioSourceWithRef (ref, properties);
}

// Loads the whole file into memory and adds it as a source. Returns null, with nothing registered,
// when no basic format can open the file or it is too long for a buffer. Like addAudioSource, it
// needs an open editing cycle.
AudioSource* SimulatedHost::addAudioSourceFromFile (const juce::File& file, const juce::String& persistentID)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // Buffer lengths are int, so the limit is 2147483647 samples, about 13.5 hours at 44.1 kHz.
    // Testing here keeps the cast below from overflowing.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return nullptr;

    juce::AudioBuffer<float> samples (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);

    AudioSourceProperties properties;
    properties.name = file.getFileName();
    properties.persistentID = persistentID;
    properties.sampleRate = reader->sampleRate;
    return addAudioSource (properties, std::move (samples));
}

// Expects the reference to be registered, with its samples stored, before the call; it only makes
// the plug-in's side of the source.
AudioSource* SimulatedHost::addAudioSourceWithRef (HostRef ref, const AudioSourceProperties& properties)
{
    return checker.guard ("createAudioSource", [&] { return controller->createAudioSource (ref, properties); });
}

void SimulatedHost::updateAudioSourceProperties (AudioSource* source, const AudioSourceProperties& properties)
{
    jassert (editing);
    checker.guard ("updateAudioSourceProperties", [&] { controller->updateAudioSourceProperties (source, properties); });
}

void SimulatedHost::updateAudioSourceContent (AudioSource* source,
                                              ContentUpdateScopes scopes,
                                              std::optional<juce::AudioBuffer<float>> newSamples)
{
    // The samples are swapped before the plug-in is notified, so reads it starts in response get
    // the new audio. Without new samples only the notice is sent. The source's properties are not
    // touched here.
    if (newSamples.has_value())
        audioAccess.replaceSamples (source->getHostRef(), std::move (*newSamples));
    checker.guard ("updateAudioSourceContent", [&] { controller->updateAudioSourceContent (source, scopes); });
}

void SimulatedHost::setSampleAccess (AudioSource* source, bool enable)
{
    // The host allows reads before it tells the plug-in, and forbids them only once
    // the plug-in has answered that it stopped reading.
    if (enable)
        audioAccess.setAccessEnabled (source->getHostRef(), true);

    checker.guard ("enableAudioSourceSamplesAccess", [&] { controller->enableAudioSourceSamplesAccess (source, enable); });

    // Withdrawing the flag checks that no read is still running. Done any earlier, it would report
    // reads the plug-in was still entitled to finish.
    if (! enable)
        audioAccess.setAccessEnabled (source->getHostRef(), false);
}

// Waits for a read to be running and then withdraws access. Access is withdrawn even if the wait
// times out; the result false then tells the test that no read was caught.
bool SimulatedHost::withdrawSampleAccessDuringRead (AudioSource* source, int timeoutMilliseconds)
{
    const bool readRunning = audioAccess.waitForReadInFlight (source->getHostRef(), timeoutMilliseconds);
    setSampleAccess (source, false);
    return readRunning;
}

void SimulatedHost::setReadFaults (AudioSource* source, ReadFaults faults)
{
    audioAccess.setReadFaults (source->getHostRef(), faults);
}

void SimulatedHost::holdReads (AudioSource* source, bool hold)
{
    audioAccess.holdReads (source->getHostRef(), hold);
}

// Unlike a removal, this leaves the source in the model and its reference live, so the same source
// can be activated again by passing false.
void SimulatedHost::deactivateAudioSourceForUndo (AudioSource* source, bool deactivate)
{
    jassert (editing);
    checker.guard ("deactivateAudioSourceForUndoHistory",
                   [&] { controller->deactivateAudioSourceForUndoHistory (source, deactivate); });
}

void SimulatedHost::removeAudioSource (AudioSource* source)
{
    jassert (editing);
    // Modifications belong to the source and go first, each removing its own playback regions on
    // the way.
    while (! source->getAudioModifications().empty())
        removeAudioModification (source->getAudioModifications().back());

    const auto ref = source->getHostRef();
    checker.guard ("destroyAudioSource", [&] { controller->destroyAudioSource (source); });
    // Runs after the controller's call, so the plug-in can still destroy its audio readers while
    // the source goes away; those left after that are reported. Marking the reference comes last,
    // once this check is done.
    audioAccess.sourceDestroyed (ref);
    objects.markDestroyed (ref);
}

//======================================================================================
// Audio modifications

AudioModification* SimulatedHost::addAudioModification (AudioSource* source, const AudioModificationProperties& properties)
{
    jassert (editing);
    // The modification gets a reference of its own; the source is named by its plug-in object, not
    // by its host reference.
    const auto ref = objects.add (HostObjects::Kind::audioModification);
    return checker.guard ("createAudioModification", [&] { return controller->createAudioModification (source, ref, properties); });
}

AudioModification* SimulatedHost::cloneAudioModification (AudioModification* original, const AudioModificationProperties& properties)
{
    jassert (editing);
    // A clone is a separate object to the host and needs a new reference. Sharing the original's
    // would make the register treat both as destroyed as soon as one was removed.
    const auto ref = objects.add (HostObjects::Kind::audioModification);
    return checker.guard ("cloneAudioModification", [&] { return controller->cloneAudioModification (original, ref, properties); });
}

void SimulatedHost::updateAudioModificationProperties (AudioModification* modification, const AudioModificationProperties& properties)
{
    jassert (editing);
    checker.guard ("updateAudioModificationProperties",
                   [&] { controller->updateAudioModificationProperties (modification, properties); });
}

// The modification and its reference stay live, as with a deactivated source.
void SimulatedHost::deactivateAudioModificationForUndo (AudioModification* modification, bool deactivate)
{
    jassert (editing);
    checker.guard ("deactivateAudioModificationForUndoHistory",
                   [&] { controller->deactivateAudioModificationForUndoHistory (modification, deactivate); });
}

void SimulatedHost::removeAudioModification (AudioModification* modification)
{
    jassert (editing);
    // These regions may lie in different region sequences. Removing them through
    // removePlaybackRegion also takes them out of the renderers, so nothing there still points at
    // a region when the modification is destroyed.
    while (! modification->getPlaybackRegions().empty())
        removePlaybackRegion (modification->getPlaybackRegions().back());

    const auto ref = modification->getHostRef();
    checker.guard ("destroyAudioModification", [&] { controller->destroyAudioModification (modification); });
    objects.markDestroyed (ref);
}

//======================================================================================
// Playback regions

PlaybackRegion* SimulatedHost::addPlaybackRegion (AudioModification* modification, const PlaybackRegionProperties& properties)
{
    jassert (editing);
    // Making a region does not assign it to a renderer; that is a separate step for the caller.
    const auto ref = objects.add (HostObjects::Kind::playbackRegion);
    return checker.guard ("createPlaybackRegion", [&] { return controller->createPlaybackRegion (modification, ref, properties); });
}

void SimulatedHost::updatePlaybackRegionProperties (PlaybackRegion* region, const PlaybackRegionProperties& properties)
{
    jassert (editing);
    checker.guard ("updatePlaybackRegionProperties", [&] { controller->updatePlaybackRegionProperties (region, properties); });
}

void SimulatedHost::removePlaybackRegion (PlaybackRegion* region)
{
    jassert (editing);
    // Several renderers can hold the same region, so the loop does not stop at the first match: a
    // region held by two of three renderers causes two calls. Again it walks a copy of the list.
    for (auto* renderer : std::vector<PlaybackRenderer*> (controller->getPlaybackRenderers()))
        if (contains (renderer->getPlaybackRegions(), region))
            checker.guard ("removePlaybackRegion", [&] { renderer->removePlaybackRegion (region); });

    // Editor renderers keep their own region lists and are cleared separately. Both loops must
    // finish before the region is destroyed, or a renderer would be left with a dangling pointer.
    for (auto* renderer : std::vector<EditorRenderer*> (controller->getEditorRenderers()))
        if (contains (renderer->getPlaybackRegions(), region))
            checker.guard ("removePlaybackRegion", [&] { renderer->removePlaybackRegion (region); });

    // Read while the region still exists; after the next call only the reference may be used.
    const auto ref = region->getHostRef();
    checker.guard ("destroyPlaybackRegion", [&] { controller->destroyPlaybackRegion (region); });
    objects.markDestroyed (ref);
}
} // namespace arakit::host
