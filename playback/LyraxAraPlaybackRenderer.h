#pragma once

#include "analysis/SpeexResamplingSource.h"
#include "ara/ProcessingLockInterface.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "playback/LyraxMidiRenderer.h"
#include "playback/ResamplingAdaptor.h"

#include <map>
#include <memory>
#include <vector>

class LyraxAraAudioSource;
class LyraxDocumentController;
class PitchModel;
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

    Made by the document controller for a bound instance. Message thread: preparation,
    the region hooks and the end-of-cycle calls (prepareAudioSource, rebuildRenderRegions);
    they run while the host does not render or while the controller holds the processing
    lock for writing. Audio or offline render thread: processBlock. Nothing allocates on
    the audio thread: buffers and adaptors are sized when prepared.
*/
class LyraxAraPlaybackRenderer : public arakit::PlaybackRenderer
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

    const std::vector<RenderRegion>& getRenderRegions() const noexcept { return renderRegions; }
    const std::map<arakit::PlaybackRegion*, std::unique_ptr<Adaptor>>& getAdaptors() const noexcept { return adaptors; }
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    void didAddPlaybackRegion (arakit::PlaybackRegion* region) override;
    void willRemovePlaybackRegion (arakit::PlaybackRegion* region) override;

private:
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

    JUCE_DECLARE_NON_COPYABLE (LyraxAraPlaybackRenderer)
};
