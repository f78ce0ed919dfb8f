#pragma once

// Test doubles around the plug-in processor: a document controller that holds a display
// transport and makes renderers recording what they are given, and a non-ARA state and
// renderer that record the processor's calls.

#include "platform/arakit/DocumentController.h"
#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/PlaybackRenderer.h"
#include "plugin/AraDisplayTransportHolder.h"
#include "plugin/NonAraPluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace lyrax::test
{
/** What the renderers of one controller were asked, in order ("playback prepare 48000
    512 2", "editor process 256", ...), and the positions their blocks came with. */
struct RendererLog
{
    std::vector<std::string> calls;
    std::vector<juce::AudioPlayHead::PositionInfo> positions;
    std::vector<juce::AudioProcessor::Realtime> realtimes;
};

template <typename Base>
class RecordingRenderer final : public Base
{
public:
    RecordingRenderer (arakit::DocumentController& controller, RendererLog& logToUse, std::string nameToUse)
        : Base (controller), log (logToUse), name (std::move (nameToUse))
    {}

    void prepareToPlay (double sampleRate,
                        int maximumSamplesPerBlock,
                        int numChannels,
                        juce::AudioProcessor::ProcessingPrecision,
                        arakit::Renderer::AlwaysNonRealtime) override
    {
        log.calls.push_back (name + " prepare " + std::to_string ((int) sampleRate) + " "
                             + std::to_string (maximumSamplesPerBlock) + " " + std::to_string (numChannels));
    }

    bool processBlock (juce::AudioBuffer<float>& buffer,
                       juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& position) override
    {
        log.calls.push_back (name + " process " + std::to_string (buffer.getNumSamples()));
        log.positions.push_back (position);
        log.realtimes.push_back (realtime);
        return true;
    }

    void releaseResources() override { log.calls.push_back (name + " release"); }

private:
    RendererLog& log;
    std::string name;
};

/** A document controller holding the document's display transport, as the plug-in's
    controller does. */
class TransportHoldingController : public arakit::DocumentController, public lyrax::AraDisplayTransportHolder
{
public:
    using arakit::DocumentController::DocumentController;

    std::shared_ptr<lyrax::AraDisplayTransport> getDisplayTransport() const override { return transport; }

    const std::shared_ptr<lyrax::AraDisplayTransport> transport = std::make_shared<lyrax::AraDisplayTransport>();
    RendererLog rendererLog;

protected:
    std::unique_ptr<arakit::PlaybackRenderer> doCreatePlaybackRenderer() override
    {
        return std::make_unique<RecordingRenderer<arakit::PlaybackRenderer>> (*this, rendererLog, "playback");
    }

    std::unique_ptr<arakit::EditorRenderer> doCreateEditorRenderer() override
    {
        return std::make_unique<RecordingRenderer<arakit::EditorRenderer>> (*this, rendererLog, "editor");
    }
};

/** What the non-ARA doubles were asked. */
struct NonAraLog
{
    int statesMade = 0;
    int renderersMade = 0;
    std::vector<std::string> calls;
    int blocks = 0;
    bool lastIsPlaying = false;
    double lastTimeInSeconds = 0.0;
};

class FakeNonAraRenderer final : public lyrax::NonAraPluginRenderer
{
public:
    explicit FakeNonAraRenderer (NonAraLog& logToUse) : log (logToUse) {}

    void prepareToPlay (double sampleRate, int blockSize, int numOutputChannels) override
    {
        log.calls.push_back ("prepare " + std::to_string ((int) sampleRate) + " " + std::to_string (blockSize) + " "
                             + std::to_string (numOutputChannels));
    }

    void releaseResources() override { log.calls.push_back ("release"); }

    // Marks the block so that a test sees it passed through here.
    void renderBlock (juce::AudioBuffer<float>& buffer,
                      bool isPlaying,
                      double timeInSeconds,
                      const juce::Optional<juce::AudioPlayHead::PositionInfo>&) noexcept override
    {
        ++log.blocks;
        log.lastIsPlaying = isPlaying;
        log.lastTimeInSeconds = timeInSeconds;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addFrom (channel, 0, buffer, channel, 0, buffer.getNumSamples());
    }

private:
    NonAraLog& log;
};

class FakeNonAraState final : public lyrax::NonAraPluginState
{
public:
    explicit FakeNonAraState (NonAraLog& logToUse) : log (logToUse) { ++log.statesMade; }

    std::unique_ptr<lyrax::NonAraPluginRenderer> createRenderer() override
    {
        ++log.renderersMade;
        return std::make_unique<FakeNonAraRenderer> (log);
    }

private:
    NonAraLog& log;
};

inline lyrax::NonAraPluginStateFactory fakeNonAraStates (NonAraLog& log)
{
    return [&log] { return std::make_unique<FakeNonAraState> (log); };
}
} // namespace lyrax::test
