#pragma once

#include "analysis/SpeexResamplingSource.h"
#include "ara/ProcessingLockInterface.h"
#include "model/PitchModel.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "platform/arakit/RegionSequenceListener.h"
#include "playback/LyraxMidiRenderer.h"
#include "playback/ResamplingAdaptor.h"

#include <map>
#include <memory>
#include <vector>

class LyraxAraAudioSource;
class LyraxDocumentController;
class SynthFactory;

namespace arakit
{
class PlaybackRegion;
class RegionSequence;
} // namespace arakit

/** The plug-in's ARA playback renderer: mixes the host audio of each assigned playback
    region that overlaps a block, read from its source's resident cache through a
    resampling adaptor and passed through its track's audio switch, volume and pan, then
    adds the notes of every track whose MIDI playback is on.

    The audio thread only tries the document's processing lock: when that fails it fades
    the last output to silence over 3 ms and fades back in when rendering resumes. Offline
    it waits for the lock and for the samples a block needs, and fails a block (silence and
    one log line until an offline block succeeds) when they cannot be made resident.

    It keeps one LyraxMidiRenderer per track (region sequence) of its regions, holding the
    clips of the track's regions under their layer names, and follows the host's regions
    and track names and the PitchModel's clip and track notifications.

    Made by the document controller for a bound instance. Message thread: preparation,
    the region hooks, the listener operations and the end-of-cycle calls
    (syncOwnedRegionSequences, prepareAudioSource, rebuildRenderRegions); they run while
    the host does not render or while the processing lock is held for writing: the
    controller holds it through the editing cycle, and a PitchModel notification that
    changes what a block reads takes it itself (it is re-entrant within the cycle). Audio
    or offline render thread: processBlock. Nothing allocates on the audio thread: buffers
    and adaptors are sized when prepared.
*/
class LyraxAraPlaybackRenderer : public arakit::PlaybackRenderer,
                                 public PitchModel::Listener,
                                 public arakit::RegionSequenceListener
{
public:
    using Adaptor = lyrax::ara::ResamplingAdaptor<SpeexResamplingSource>;

    /** One assigned region prepared for rendering; positions in playback samples. */
    struct RenderRegion
    {
        arakit::PlaybackRegion* region = nullptr;
        LyraxAraAudioSource* source = nullptr;
        juce::int64 start = 0;
        juce::int64 end = 0;          // end (exclusive) of the region's audio
        juce::int64 sourceOffset = 0; // playback sample t plays source position t + offset (at the playback rate)
        Adaptor* adaptor = nullptr;
        Adaptor* previousAdaptor = nullptr; // the adaptor this region continues seamlessly
        LyraxMidiRenderer* midiRenderer = nullptr;
        arakit::RegionSequence* regionSequence = nullptr;
        bool timesValid = true; // the host's times converted without saturating
    };

    LyraxAraPlaybackRenderer (LyraxDocumentController& controller, PitchModel& pitchModel, SynthFactory* synthFactory);
    ~LyraxAraPlaybackRenderer() override;

    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                        juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime) override;
    void releaseResources() override;

    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& position) override;

    /** Builds the region's reader chain and adaptor (nothing while unprepared or for a
        source without a usable rate). */
    void prepareAudioSource (arakit::PlaybackRegion* region);

    /** Recomputes the render list; without force, keeps it when nothing moved. */
    void rebuildRenderRegions (bool force);

    /** The track's renderer, made (and prepared) on first use. */
    LyraxMidiRenderer* ensureMidiRenderer (arakit::RegionSequence* sequence);

    /** Whether the region has an adaptor made for its source's present rate, channel
        count and length. */
    bool hasCurrentAdaptor (arakit::PlaybackRegion* region) const;

    /** One MIDI renderer per track of the assigned regions, each holding the clips of its
        regions; tracks no region uses any more are let go. */
    void syncOwnedRegionSequences();

    /** Whether an assigned region has exactly this track name and clip ID. */
    bool isThisOneOfOurs (const juce::String& trackName, const juce::String& clipId) const;

    const std::map<arakit::RegionSequence*, std::unique_ptr<LyraxMidiRenderer>>& getMidiRenderers() const noexcept
    {
        return midiRenderers;
    }
    const std::map<arakit::RegionSequence*, juce::String>& getOwnedRegionSequences() const noexcept
    {
        return ownedRegionSequences;
    }
    const std::map<arakit::PlaybackRegion*, juce::String>& getPendingRegionIds() const noexcept { return pendingRegionIds; }

    //==============================================================================
    // PitchModel::Listener
    void onGroupAdded (juce::String track, const juce::String displayName, juce::Colour colour, bool showSpectrogram,
                       bool showNotes, bool showMidi, juce::String algorithmName, juce::String profileName, bool playAudio,
                       bool playMidi, float midiVolume, float midiPan, float audioVolume, float audioPan) override;
    void onTrackClipsChanged() override;
    void onClipIdentityChanged (const std::string track, const std::string oldClip, const std::string newClip) override;
    void onClipStartTimeChanged (const juce::String track, const juce::String clip, double previousStart, double start,
                                 double end) override;
    void onClipSubsectionStartTimeChanged (const juce::String track, const juce::String clip, double previousStart,
                                           double start, double end) override;
    void onClipRenamed (const std::string track, const std::string oldClip, const std::string newClip) override;

    //==============================================================================
    // arakit::RegionSequenceListener
    void willUpdateRegionSequenceProperties (arakit::RegionSequence* sequence,
                                             const arakit::RegionSequenceProperties& newProperties) override;
    void willDestroyRegionSequence (arakit::RegionSequence* sequence) override;

    const std::vector<RenderRegion>& getRenderRegions() const noexcept { return renderRegions; }
    const std::map<arakit::PlaybackRegion*, std::unique_ptr<Adaptor>>& getAdaptors() const noexcept { return adaptors; }
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    void willAddPlaybackRegion (arakit::PlaybackRegion* region) override;
    void didAddPlaybackRegion (arakit::PlaybackRegion* region) override;
    void willRemovePlaybackRegion (arakit::PlaybackRegion* region) override;

private:
    /** Listens to the sequence and remembers its track name, once. */
    void ownRegionSequence (arakit::RegionSequence* sequence);
    /** Stops listening to the sequence and destroys its MIDI renderer. */
    void releaseRegionSequence (arakit::RegionSequence* sequence);
    /** The renderer of the first sequence (in key order) whose track name is exactly this. */
    LyraxMidiRenderer* firstRendererNamed (const juce::String& trackName) const;
    juce::String combinedNameOf (const arakit::PlaybackRegion* region) const;
    RenderRegion computeRenderRegion (arakit::PlaybackRegion* region) const;
    void finishBlock (juce::AudioBuffer<float>& buffer, bool realtime);
    void failOfflineBlock (juce::AudioBuffer<float>& buffer);
    void recordLastOutput (const juce::AudioBuffer<float>& buffer);
    void silence (juce::AudioBuffer<float>& buffer);

    ProcessingLockInterface* lockInterface;
    std::map<arakit::PlaybackRegion*, std::unique_ptr<Adaptor>> adaptors;
    std::vector<RenderRegion> renderRegions;
    std::uint64_t blockCounter = 0;
    juce::int64 lastBlockEnd = 0;
    bool renderedLastBlock = false;
    bool offlineFailureLogged = false;
    std::vector<float> lastOutput;
    int fadeLength = 144;
    int fadeState = 0; // 0 idle, 1 fading out (lock not obtained), 2 fading back in
    int fadePosition = 0;
    std::vector<float> heldOutput;
    int numChannels = 2;
    double sampleRate = 0.0;
    int maxBlockSize = 128;
    std::unique_ptr<juce::AudioBuffer<float>> scratch;
    LyraxDocumentController* controller;
    PitchModel* pitchModel;
    SynthFactory* synthFactory;
    std::map<arakit::RegionSequence*, std::unique_ptr<LyraxMidiRenderer>> midiRenderers;
    // The listened-to sequences with the track name each had when registered or reconciled.
    std::map<arakit::RegionSequence*, juce::String> ownedRegionSequences;
    // Clip IDs of regions recorded just before the host renames their track.
    std::map<arakit::PlaybackRegion*, juce::String> pendingRegionIds;

    JUCE_DECLARE_NON_COPYABLE (LyraxAraPlaybackRenderer)
};
