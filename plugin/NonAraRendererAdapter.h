#pragma once

#include "nonara/LyraxNonAraPlaybackRenderer.h"
#include "plugin/NonAraPluginState.h"

namespace lyrax
{
/** The processor's view of a LyraxNonAraPlaybackRenderer: it forwards every call. Made
    by NonAraStateAdapter::createRenderer over the state's track model, samplers and
    keyboard state. */
class NonAraRendererAdapter final : public NonAraPluginRenderer
{
public:
    /** The renderer's audition plays the keyboard state's notes through samplers that read
        with the format manager. */
    NonAraRendererAdapter (PitchModel& model, SynthFactory& synthFactory, juce::MidiKeyboardState& keyboardState,
                           juce::AudioFormatManager& formatManager);

    void prepareToPlay (double sampleRate, int blockSize, int numOutputChannels) override;
    void releaseResources() override;
    void renderBlock (juce::AudioBuffer<float>& buffer,
                      bool isPlaying,
                      double timeInSeconds,
                      const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept override;
    juce::String getEditedTrackName() const override;
    void setEditedTrackName (const juce::String& track) override;
    void refreshAudioData() override;

    LyraxNonAraPlaybackRenderer& getRenderer() noexcept { return renderer; }

private:
    LyraxNonAraPlaybackRenderer renderer;
};
} // namespace lyrax
