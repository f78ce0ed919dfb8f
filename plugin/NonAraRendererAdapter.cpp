/*
 * Lets the processor drive a concrete playback renderer through the NonAraPluginRenderer
 * interface. Calls go straight to the wrapped member on the caller's thread; the adapter adds no
 * locking, so the interface's thread rules apply unchanged.
 */
#include "plugin/NonAraRendererAdapter.h"

#include "playback/LyraxMidiAudition.h"

namespace lyrax
{
// The synth factory is passed by address and stays the caller's, while the audition is made here
// and handed to the renderer, which then owns it.
NonAraRendererAdapter::NonAraRendererAdapter (PitchModel& model, SynthFactory& synthFactory,
                                              juce::MidiKeyboardState& keyboardState, juce::AudioFormatManager& formatManager)
    : renderer (model, &synthFactory, std::make_unique<LyraxMidiAudition> (keyboardState, formatManager))
{
}

void NonAraRendererAdapter::prepareToPlay (double sampleRate, int blockSize, int numOutputChannels)
{
    renderer.prepareToPlay (sampleRate, blockSize, numOutputChannels);
}

void NonAraRendererAdapter::releaseResources()
{
    renderer.releaseResources();
}

void NonAraRendererAdapter::renderBlock (juce::AudioBuffer<float>& buffer,
                                         bool isPlaying,
                                         double timeInSeconds,
                                         const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    // Since this override is noexcept, an exception leaving the wrapped call would end the
    // program.
    renderer.renderBlock (buffer, isPlaying, timeInSeconds, position);
}

juce::String NonAraRendererAdapter::getEditedTrackName() const
{
    return renderer.getEditedTrackName();
}

void NonAraRendererAdapter::setEditedTrackName (const juce::String& track)
{
    renderer.setEditedTrackName (track);
}

void NonAraRendererAdapter::refreshAudioData()
{
    renderer.refreshAudioData();
}
} // namespace lyrax
