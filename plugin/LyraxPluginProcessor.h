#pragma once

#include "editor/HostStateDirtySignal.h"
#include "model/PlayHeadState.h"
#include "platform/arakit/AudioProcessorExtension.h"
#include "plugin/AraDisplayTransport.h"
#include "plugin/AraTransportDiagnostics.h"
#include "plugin/NonAraPluginState.h"
#include "plugin/ReaperPlaybackPosition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

class LyraxEditor;

/** The audio processor of one plug-in instance, made by the host through a format
    wrapper.

    It declares a stereo "Input" and "Output" bus and the internal "state_dirty"
    parameter, owns the instance's play head and the editor's UI state tree, processes
    the blocks and saves the state. It is in one of three situations: bound to an ARA
    document (the document controller is the document's state and the ARA renderers make
    the output), running without ARA (it owns the non-ARA state and renderer, made on
    first need), or not yet decided (neither, until the first bind, prepare or restore).

    Host's or message thread: construction, prepare, release, binding, state save and
    restore, destruction; there is no lock of its own around them. Audio thread:
    processBlock, which reads nonAraRendererReady before it touches the renderer.

    Hosts without ARA call prepareToPlay, the state calls and the destructor on threads
    of their own while the plug-in's message loop runs on another (JUCE's LV2 and VST3
    wrappers start one). Whatever builds, reads or changes the non-ARA models therefore
    runs on the message thread, the calling thread waiting for it; the models are never
    touched from two threads at once.
*/
class LyraxPluginProcessor : public juce::AudioProcessor,
                             public arakit::AudioProcessorExtension,
                             public juce::VST3ClientExtensions,
                             public HostStateDirtySignal
{
public:
    /** `nonAra` makes the state of the non-ARA situation when it is first needed and
        reads and writes the result blocks of its saved state; without a maker of states
        the instance never enters that situation. */
    explicit LyraxPluginProcessor (lyrax::NonAraSupport nonAra = {});
    ~LyraxPluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "None"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** JUCE 7's VST3 wrapper finds this extension by dynamic_cast. */
    void setIHostApplication (Steinberg::FUnknown* host) override;

    /** Tells the host that the saved state changed, by flipping "state_dirty" inside a
        change gesture. Message thread. */
    void SignalHostStateDirty() override;

    /** Installs the non-ARA state, destroying the one it replaces; builds (and, when the
        processor was prepared, prepares) the renderer once, unless the processor is bound
        to ARA. */
    void SetGlobalState (std::unique_ptr<lyrax::NonAraPluginState> state);

    /** Makes the non-ARA state when there is none and the factory can make one (also
        for an instance bound to ARA in a role other than the editor view, whose editor
        runs without ARA); the editor calls it when it opens. Message thread. */
    void createNonAraStateIfNeeded();

    PlayHeadState playHeadState;
    juce::ValueTree uiState;
    LyraxEditor* pluginEditor = nullptr; // the open editor, set and cleared by the editor
    juce::AudioParameterBool* stateDirtyParameter = nullptr;
    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 0;
    TrackProperties hostTrackProperties;
    std::unique_ptr<lyrax::NonAraPluginState> nonAraState;
    std::atomic<bool> nonAraRendererReady { false }; // set once the renderer is complete
    std::unique_ptr<lyrax::NonAraPluginRenderer> nonAraRenderer;
    lyrax::ReaperPlaybackPosition reaperPosition;
    std::shared_ptr<lyrax::AraDisplayTransport> displayTransport;     // kept when bound as editor view only
    std::shared_ptr<void> displayReaderToken;                         // held while the editor exists
    std::shared_ptr<lyrax::AraDisplayTransport::Source> displaySource; // written when rendering for the editor
    std::uint64_t displayKey = 0;                                     // track edited by this instance's ARA editor
    lyrax::AraTransportDiagnostics transportTrace;

    static_assert (std::atomic<bool>::is_always_lock_free);

protected:
    void didBindToARA() override;

private:
    static BusesProperties stereoInAndOut();

    /** The document controller of the first role object present (editor view, editor
        renderer, playback renderer), or null. */
    arakit::DocumentController* findDocumentController() const;


    /** Writes and reads the non-ARA form of the saved state (its UI tree first). */
    void writeNonAraState (juce::MemoryBlock& destination);
    void restoreNonAraState (const void* data, int size);

    lyrax::NonAraSupport nonAraSupport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxPluginProcessor)
};
