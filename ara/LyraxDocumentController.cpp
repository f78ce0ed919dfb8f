// The document controller's life, the host's editing cycle with the processing lock,
// the model objects it makes, and its services for the views and the model.

#include "ara/LyraxDocumentController.h"

#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "ara/LyraxAraAudioModification.h"
#include "ara/LyraxAraRegionSequence.h"
#include "ara/TrackName.h"
#include "model/timeline/SongDataModelAra.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/PlaybackRegion.h"
#include "playback/LyraxAraAudioSource.h"
#include "playback/LyraxAraEditorRenderer.h"
#include "playback/LyraxAraPlaybackRenderer.h"
#include "plugin/AraDisplayTransport.h"
#include "ui/LyraxColourIds.h"

#include <cmath>

// The timer callback captures this, and the PitchModel gets the controller both as callback target
// and as listener. The destructor has to undo all three.
LyraxDocumentController::LyraxDocumentController (const arakit::HostInterfaces& hostInterfaces, const arakit::Factory& factory)
    : arakit::DocumentController (hostInterfaces, factory),
      displayTransport (std::make_shared<lyrax::AraDisplayTransport>()),
      m_checkForProcessCompletesTimer ([this] { checkForProcessCompletes(); }),
      algorithmMaker (&LyraxProcessingAlgorithmFactory::Create),
      taskLauncher (&lyrax::ara::launchAsynchronously)
{
    songModel = std::make_unique<SongDataModelAra>();
    pitchModel.setDocControllerCallbacks (this);
    pitchModel.addListener (this);
}

// The order keeps late callers out: the model listener and the timer go first, and each queue is
// emptied before its running tasks are cancelled, so a task that ends finds no successor waiting.
// The PitchModel keeps its callback target until all tasks are gone.
LyraxDocumentController::~LyraxDocumentController()
{
    // Processors still bound to the document find the transport closed from now on.
    displayTransport->close();

    pitchModel.removeListener (this);

    m_checkForProcessCompletesTimer.stopTimer();

    queuedAudioToMidiTasks.clear();
    while (! runningAudioToMidiTasks.empty())
    {
        auto& task = runningAudioToMidiTasks.back();
        // The task is cancelled and its end announced while it is still in the list. The reference
        // points at the list's own element, so removing it earlier would leave the reference
        // dangling.
        task->cancelSynchronously();
        notifyRunningAudioToMidiTaskEnded (*task);
        runningAudioToMidiTasks.pop_back();
    }

    queuedSpectrogramTasks.clear();
    while (! runningSpectrogramTasks.empty())
    {
        auto& task = runningSpectrogramTasks.front();
        task->cancelSynchronously();
        notifyRunningSpectrogramTaskEnded (*task);
        runningSpectrogramTasks.erase (runningSpectrogramTasks.begin());
    }

    pitchModel.setDocControllerCallbacks (nullptr);
    juce::Logger::writeToLog ("Ara DocController closing");

    // Colour hand-overs still queued on the message loop find the controller gone.
    masterReference.clear();
}

//==============================================================================
// The host's editing cycle

void LyraxDocumentController::willBeginEditing (arakit::Document*)
{
    // Held across the host's whole editing cycle and released in didEndEditing, so the two calls
    // must come in pairs. Until then a try-read through getProcessingLock does not succeed.
    processingLock.enterWrite();
}

// Closes the cycle that willBeginEditing opened. A null document skips the steps for the audio
// sources, but restored state is still applied, the renderers still follow and the write lock is
// still released.
void LyraxDocumentController::didEndEditing (arakit::Document* document)
{
    // Under the lock: first the merge of what restores of this cycle staged, then each
    // source's readers; its playback cache is staged after its readers.
    applyRestoredState();

    if (document != nullptr)
    {
        for (auto* source : document->getAudioSources())
        {
            // The unchecked cast relies on doCreateAudioSource, which makes every source of this
            // controller a LyraxAraAudioSource.
            auto* ours = static_cast<LyraxAraAudioSource*> (source);
            ours->ensureAudioToMidiReader();
            ours->stagePlaybackCache();
        }
    }

    // The playback renderers follow the cycle's tracks, clips and sources.
    for (auto* playbackRenderer : getPlaybackRenderers())
    {
        auto* renderer = dynamic_cast<LyraxAraPlaybackRenderer*> (playbackRenderer);
        if (renderer == nullptr)
            continue;

        // The region sequences are synchronised even for a renderer that has no sample rate yet;
        // only its adaptors have to wait. Written as a negation, the test also skips a rate that
        // is not a number.
        renderer->syncOwnedRegionSequences();
        if (! (renderer->getSampleRate() > 0.0))
            continue;

        bool changed = false;
        for (auto* region : renderer->getPlaybackRegions())
        {
            if (renderer->hasCurrentAdaptor (region))
                continue;
            // Looks the region up afresh on each call, because prepareAudioSource may alter the
            // map in between. A region without an adaptor gives null, so null before and after
            // counts as unchanged.
            const auto adaptorOf = [renderer, region] {
                const auto found = renderer->getAdaptors().find (region);
                return found != renderer->getAdaptors().end() ? found->second.get() : nullptr;
            };
            const auto* before = adaptorOf();
            renderer->prepareAudioSource (region);
            // The short circuit saves only the lookup: prepareAudioSource has already run for this
            // region, whatever an earlier one changed.
            changed = changed || adaptorOf() != before;
        }
        // Called even when no adaptor was replaced; the flag passes on just that difference.
        renderer->rebuildRenderRegions (changed);
    }

    processingLock.exitWrite();

    // Loading starts only now, so that no worker waits for the lock the cycle held.
    if (document != nullptr)
    {
        for (auto* source : document->getAudioSources())
        {
            static_cast<LyraxAraAudioSource*> (source)->cacheLoader.start();
            waveformCache.prepareSource (source);
        }
    }

    // Sources whose access returned during the cycle can be read again.
    for (auto& task : runningAudioToMidiTasks)
    {
        {
            // The mutex is held only while the list is trimmed and is free again before the
            // notification, so a woken thread can take it at once. Sources that are still not
            // ready stay in the list.
            const std::lock_guard<std::mutex> lock (task->mutex);
            for (auto it = task->pausedSources.begin(); it != task->pausedSources.end();)
                it = (*it)->isReadyForTranscription() ? task->pausedSources.erase (it) : std::next (it);
        }
        task->condition.notify_all();
    }

    startNextAudioToMidiTask();
    startNextSpectrogramTask();
}

void LyraxDocumentController::willNotifyModelUpdates (arakit::Document*)
{
    // During an edit, completed tasks are left where they are, so their results do not reach the
    // model in the middle of the host's changes.
    if (isHostEditingDocument())
        return;

    processAnyCompletedAudioToMidiTasks();
    processAnyCompletedSpectrogramTasks();
}

// The attempt does not wait, so the caller must check whether the lock was obtained before
// touching anything it protects. It fails while an editing cycle holds the write side.
LyraxDocumentController::ScopedTryReadLock LyraxDocumentController::getProcessingLock()
{
    return ScopedTryReadLock (processingLock);
}

//==============================================================================
// Model objects

std::unique_ptr<arakit::PlaybackRenderer> LyraxDocumentController::doCreatePlaybackRenderer()
{
    // The renderer listens to the PitchModel from its construction on.
    return std::make_unique<LyraxAraPlaybackRenderer> (*this, pitchModel, &synthFactory);
}

std::unique_ptr<arakit::EditorRenderer> LyraxDocumentController::doCreateEditorRenderer()
{
    return std::make_unique<LyraxAraEditorRenderer> (*this, keyboardState, formatManager);
}

std::unique_ptr<arakit::RegionSequence> LyraxDocumentController::doCreateRegionSequence (arakit::Document* document,
                                                                                         arakit::HostRef hostRef)
{
    return std::make_unique<LyraxAraRegionSequence> (*document, hostRef);
}

std::unique_ptr<arakit::AudioSource> LyraxDocumentController::doCreateAudioSource (arakit::Document* document,
                                                                                   arakit::HostRef hostRef)
{
    return std::make_unique<LyraxAraAudioSource> (*document, hostRef);
}

// The modification to clone from is ignored here: a clone is built exactly like a new one and
// takes nothing over from its original at this point.
std::unique_ptr<arakit::AudioModification> LyraxDocumentController::doCreateAudioModification (
    arakit::AudioSource* source, arakit::HostRef hostRef, const arakit::AudioModification*)
{
    return std::make_unique<LyraxAraAudioModification> (*source, hostRef);
}

//==============================================================================
// Services

void LyraxDocumentController::OnClickInEditorWithTrack (const juce::String& trackName)
{
    // An unknown name gives null, which is stored like any other target and leaves no track to
    // audition. Clicking the current track again returns early and so leaves its held notes
    // sounding.
    auto* sequence = getRegionSequenceByName (trackName);
    if (sequence == auditionRegionSequence.load())
        return;

    // Notes held for the old track must not keep sounding in the new one.
    keyboardState.allNotesOff (0);
    // reset clears the key states without sending any events, so it must come after allNotesOff,
    // which sends the note-offs; channel 0 there means all channels.
    keyboardState.reset();
    auditionRegionSequence.store (sequence);
}

void LyraxDocumentController::notifyTrackStateChanged (const juce::String& trackName, bool signalChanged)
{
    if (isHostEditingDocument())
        return;

    // Every aspect but the signal stays, or every aspect stays.
    const arakit::ContentUpdateScopes scopes (signalChanged ? 0x1eu : 0x1fu);

    // Several sequences can share a name, and all of them are reported. A modification with more
    // than one region on these tracks is reported once for each region.
    for (auto* sequence : getRegionSequencesByName (trackName))
    {
        for (auto* region : sequence->getPlaybackRegions())
        {
            notifyAudioModificationContentChanged (&region->getAudioModification(), scopes);
            notifyPlaybackRegionContentChanged (region, scopes);
        }
    }
}

// Matches without regard to case, so "Bass" also finds "bass", and returns the matches in document
// order. Without a document the list is empty.
std::vector<arakit::RegionSequence*> LyraxDocumentController::getRegionSequencesByName (const juce::String& name) const
{
    std::vector<arakit::RegionSequence*> sequences;
    if (auto* document = getDocument())
        for (auto* sequence : document->getRegionSequences())
            if (lyrax::ara::TrackName (sequence).equalsIgnoreCase (name))
                sequences.push_back (sequence);
    return sequences;
}

// An exact spelling wins over the first match that ignores case. With the tracks "bass" and "Bass"
// in this order, "Bass" gives the second and "BASS" the first; no match gives null.
arakit::RegionSequence* LyraxDocumentController::getRegionSequenceByName (const juce::String& trackName) const
{
    const auto sequences = getRegionSequencesByName (trackName);
    for (auto* sequence : sequences)
        if (lyrax::ara::TrackName (sequence) == trackName)
            return sequence;
    return sequences.empty() ? nullptr : sequences.front();
}

// Builds names of the form track|ID from each sequence's own spelling of the track name, not the
// caller's. A name already in the list is skipped, and the rest keep the order of sequences and
// regions.
std::vector<juce::String> LyraxDocumentController::getClipNamesForTrack (const juce::String& trackName) const
{
    std::vector<juce::String> names;
    for (auto* sequence : getRegionSequencesByName (trackName))
    {
        const auto sequenceTrackName = lyrax::ara::TrackName (sequence);
        for (auto* region : sequence->getPlaybackRegions())
        {
            const auto name = sequenceTrackName + "|" + uidManager.GetId (region);
            if (std::find (names.begin(), names.end(), name) == names.end())
                names.push_back (name);
        }
    }
    return names;
}

// Looked up on every call and not cached, so a change to the shared look-and-feel's accent colour
// shows at the next request.
juce::Colour LyraxDocumentController::defaultTrackColour() const
{
    return sharedLookAndFeel->lookAndFeel.findColour (LyraxColourIds::accentColourId);
}

juce::Colour LyraxDocumentController::colourFromHost (const arakit::Colour& colour)
{
    const auto component = [] (float value) -> juce::uint8 {
        // Not a number counts as 0: converting it to a byte would be undefined.
        if (std::isnan (value) || value <= 0.0f)
            return 0;
        // Values above the range end at 255, infinity included, so the conversion below only sees
        // numbers strictly between 0 and 1.
        if (value >= 1.0f)
            return 255;
        // Rounds to the nearest step and does not cut off: 0.5 becomes 127.5 and then 128 in the
        // default rounding mode.
        return static_cast<juce::uint8> (std::nearbyint (static_cast<double> (value) * 255.0));
    };
    return juce::Colour (component (colour.r), component (colour.g), component (colour.b));
}

//==============================================================================
// Results

void LyraxDocumentController::SetPitchNoteResultsForClip (std::string clipId, std::string trackName,
                                                          std::shared_ptr<AAudioToPitch::OutputResults> results,
                                                          PitchModel::NoteResultsOrigin origin,
                                                          const juce::String& trackIdentity)
{
    // Restored and analysed results share this clean-up, so neither is filed under an empty track
    // name. Restored results then wait in restoredClips, under the track name if the archive gave
    // no identity, while analysed ones go straight to the PitchModel.
    auto track = PitchModel::SanatizeRegionSeqName (juce::String (trackName));
    if (track.isEmpty())
        track = "no name";

    if (origin != PitchModel::NoteResultsOrigin::Analysed)
    {
        // The regions are not matched to their archived IDs yet: the merge stores these.
        restoredClips.push_back ({ std::move (clipId), track, std::move (results),
                                   trackIdentity.isNotEmpty() ? trackIdentity : track });
        return;
    }

    AnalysisKey key;
    // clipId is still intact here, because the branch that moves it away returns.
    key.clipName = std::move (clipId);
    key.trackName = track.toStdString();
    pitchModel.SetPitchNoteResultsForClip (key, std::move (results), PitchModel::NoteResultsOrigin::Analysed);
}

//==============================================================================
// What the PitchModel asks of its document owner

void LyraxDocumentController::onAnalyzeTrackCallback (juce::String track)
{
    // A request that arrives with the editor closed is dropped, not kept for later; onAnalyzeClip
    // follows the same rule.
    if (isEditorOpen())
        AnalyzeRegionSequence (track);
}

void LyraxDocumentController::onAnalyzeClip (juce::String track, juce::String clip)
{
    if (isEditorOpen())
        AnalyzeClip (track, clip);
}

std::vector<juce::String> LyraxDocumentController::onGetClipNamesForTrack (juce::String track)
{
    return getClipNamesForTrack (track);
}

bool LyraxDocumentController::onIsAnalysisInProgress (juce::String track)
{
    // A waiting task counts as much as a running one, and one sequence of that name with either is
    // enough.
    for (auto* sequence : getRegionSequencesByName (track))
        if (getRunningAudioToMidiTask (sequence, nullptr, {}) != nullptr
            || getQueuedAudioToMidiTask (sequence, nullptr, {}) != nullptr)
            return true;
    return false;
}

void LyraxDocumentController::AnalyzeRegionSequence (const juce::String& trackName)
{
    // Each sequence of that name is queued separately, with a null region because no single clip
    // is meant. The next task is started only if the queue accepted the request.
    for (auto* sequence : getRegionSequencesByName (trackName))
        if (queueAudioToMidiTask (sequence, nullptr))
            startNextAudioToMidiTask();
}

void LyraxDocumentController::AnalyzeClip (const juce::String& trackName, const juce::String& clipId)
{
    // An ID that matches no region gives null and the request ends without effect. Otherwise the
    // task is queued for this one region on the sequence it belongs to.
    auto* region = uidManager.GetPlaybackRegionForId (clipId, trackName, false);
    if (region != nullptr && queueAudioToMidiTask (region->getRegionSequence(), region))
        startNextAudioToMidiTask();
}

//==============================================================================
// Track-state changes go to the host

void LyraxDocumentController::onAudioPlayStateChanged (juce::String track, bool) { notifyTrackStateChanged (track, true); }
// As in the other play-state, volume and pan handlers, the new value is not passed on: the host
// learns only that the track's signal has changed.
void LyraxDocumentController::onMidiPlayStateChanged (juce::String track, bool) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onAudioVolumeChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onAudioPanChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onMidiVolumeChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onMidiPanChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }

// Showing or hiding a layer does not alter the sound, so the signal is reported as unchanged, but
// the notice still goes out for every region of the track.
void LyraxDocumentController::onLayerVisibilityChanged (juce::String track, PitchModel::LayerType, bool)
{
    notifyTrackStateChanged (track, false);
}

// Passed on as an ordinary note change under the layer's name; the track name is not used.
void LyraxDocumentController::onDrumRefinementNotesRegenerated (const juce::String, const juce::String layerName)
{
    auto name = layerName;
    OnNotesChanged (name);
}

// A change of the active editor has no effect on the controller.
void LyraxDocumentController::ActiveEditorChanged (juce::AudioProcessorEditor*)
{
}
