// The document controller's life, the host's editing cycle with the processing lock,
// the model objects it makes, and its services for the views and the model.

#include "ara/LyraxDocumentController.h"

#include "ara/LyraxAraAudioModification.h"
#include "ara/LyraxAraRegionSequence.h"
#include "ara/TrackName.h"
#include "model/timeline/SongDataModelAra.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/Document.h"
#include "platform/arakit/PlaybackRegion.h"
#include "plugin/AraDisplayTransport.h"
#include "ui/LyraxColourIds.h"

#include <cmath>

LyraxDocumentController::LyraxDocumentController (const arakit::HostInterfaces& hostInterfaces, const arakit::Factory& factory)
    : arakit::DocumentController (hostInterfaces, factory),
      displayTransport (std::make_shared<lyrax::AraDisplayTransport>())
{
    songModel = std::make_unique<SongDataModelAra>();
    pitchModel.docControllerCallbacks = this;
    pitchModel.addListener (this);
}

LyraxDocumentController::~LyraxDocumentController()
{
    // Processors still bound to the document find the transport closed from now on.
    displayTransport->close();

    pitchModel.removeListener (this);

    // The completion timer stops here, and the queued and running analysis tasks are
    // cancelled and waited for, once the analysis tasks exist.

    pitchModel.docControllerCallbacks = nullptr;
    juce::Logger::writeToLog ("Ara DocController closing");

    // Colour hand-overs still queued on the message loop find the controller gone.
    masterReference.clear();
}

//==============================================================================
// The host's editing cycle

void LyraxDocumentController::willBeginEditing (arakit::Document*)
{
    processingLock.enterWrite();
}

void LyraxDocumentController::didEndEditing (arakit::Document*)
{
    // Under the lock, later work merges a restored archive, makes the audio sources'
    // readers, stages their playback caches and brings the playback renderers up to date.

    processingLock.exitWrite();

    // Each source's cache loader starts here too, before its waveform, once the playback
    // sources exist.
    if (auto* document = getDocument())
        for (auto* source : document->getAudioSources())
            waveformCache.prepareSource (source);

    // Later work then lets paused analysis reads go on and starts the next analysis tasks.
}

LyraxDocumentController::ScopedTryReadLock LyraxDocumentController::getProcessingLock()
{
    return ScopedTryReadLock (processingLock);
}

//==============================================================================
// Model objects

std::unique_ptr<arakit::RegionSequence> LyraxDocumentController::doCreateRegionSequence (arakit::Document* document,
                                                                                         arakit::HostRef hostRef)
{
    return std::make_unique<LyraxAraRegionSequence> (*document, hostRef);
}

std::unique_ptr<arakit::AudioModification> LyraxDocumentController::doCreateAudioModification (
    arakit::AudioSource* source, arakit::HostRef hostRef, const arakit::AudioModification*)
{
    return std::make_unique<LyraxAraAudioModification> (*source, hostRef);
}

//==============================================================================
// Services

void LyraxDocumentController::OnClickInEditorWithTrack (const juce::String& trackName)
{
    auto* sequence = getRegionSequenceByName (trackName);
    if (sequence == auditionRegionSequence.load())
        return;

    // Notes held for the old track must not keep sounding in the new one.
    keyboardState.allNotesOff (0);
    keyboardState.reset();
    auditionRegionSequence.store (sequence);
}

void LyraxDocumentController::notifyTrackStateChanged (const juce::String& trackName, bool signalChanged)
{
    if (isHostEditingDocument())
        return;

    // Every aspect but the signal stays, or every aspect stays.
    const arakit::ContentUpdateScopes scopes (signalChanged ? 0x1eu : 0x1fu);

    for (auto* sequence : getRegionSequencesByName (trackName))
    {
        for (auto* region : sequence->getPlaybackRegions())
        {
            notifyAudioModificationContentChanged (&region->getAudioModification(), scopes);
            notifyPlaybackRegionContentChanged (region, scopes);
        }
    }
}

std::vector<arakit::RegionSequence*> LyraxDocumentController::getRegionSequencesByName (const juce::String& name) const
{
    std::vector<arakit::RegionSequence*> sequences;
    if (auto* document = getDocument())
        for (auto* sequence : document->getRegionSequences())
            if (lyrax::ara::TrackName (sequence).equalsIgnoreCase (name))
                sequences.push_back (sequence);
    return sequences;
}

arakit::RegionSequence* LyraxDocumentController::getRegionSequenceByName (const juce::String& trackName) const
{
    const auto sequences = getRegionSequencesByName (trackName);
    for (auto* sequence : sequences)
        if (lyrax::ara::TrackName (sequence) == trackName)
            return sequence;
    return sequences.empty() ? nullptr : sequences.front();
}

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
        if (value >= 1.0f)
            return 255;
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
    key.clipName = std::move (clipId);
    key.trackName = track.toStdString();
    pitchModel.SetPitchNoteResultsForClip (key, std::move (results), PitchModel::NoteResultsOrigin::Analysed);
}

//==============================================================================
// What the PitchModel asks of its document owner

void LyraxDocumentController::onAnalyzeTrackCallback (juce::String)
{
    // Queued as an audio-to-MIDI task, with an editor open, once the analysis tasks exist.
}

void LyraxDocumentController::onAnalyzeClip (juce::String, juce::String)
{
    // As onAnalyzeTrackCallback, for the clip's region.
}

void LyraxDocumentController::onRequestSpectrogramTrack (juce::String)
{
    // Started or scheduled as spectrogram tasks once they exist.
}

void LyraxDocumentController::onRequestSpectrogramForClip (juce::String, juce::String)
{
    // As onRequestSpectrogramTrack, for the clip's region, with an editor open.
}

std::vector<juce::String> LyraxDocumentController::onGetClipNamesForTrack (juce::String track)
{
    return getClipNamesForTrack (track);
}

bool LyraxDocumentController::onIsAnalysisInProgress (juce::String)
{
    return false;
}

//==============================================================================
// Track-state changes go to the host

void LyraxDocumentController::onAudioPlayStateChanged (juce::String track, bool) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onMidiPlayStateChanged (juce::String track, bool) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onAudioVolumeChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onAudioPanChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onMidiVolumeChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }
void LyraxDocumentController::onMidiPanChanged (juce::String track, float) { notifyTrackStateChanged (track, true); }

void LyraxDocumentController::onLayerVisibilityChanged (juce::String track, PitchModel::LayerType, bool)
{
    notifyTrackStateChanged (track, false);
}

void LyraxDocumentController::ActiveEditorChanged (juce::AudioProcessorEditor*)
{
}
