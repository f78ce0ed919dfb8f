#include "plugin/NonAraRendererAdapter.h"

namespace lyrax
{
// The keyboard audition joins when its sampler pair exists; until then none is given.
NonAraRendererAdapter::NonAraRendererAdapter (PitchModel& model, SynthFactory& synthFactory)
    : renderer (model, &synthFactory, nullptr)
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
