#include "platform/arakit/AudioProcessorExtension.h"

#include "platform/arakit/DocumentController.h"

namespace arakit
{
void AudioProcessorExtension::bindToARA (DocumentController& controller, InstanceRoles roles)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! boundToARA); // a host binds an instance once
    if (boundToARA)
        return;

    boundToARA = true;
    if (roles.playbackRenderer)
        playbackRendererRole = controller.createPlaybackRenderer();
    if (roles.editorRenderer)
        editorRendererRole = controller.createEditorRenderer();
    if (roles.editorView)
        editorViewRole = controller.createEditorView();

    didBindToARA();
}

std::vector<Renderer*> AudioProcessorExtension::renderersInOrder() const
{
    std::vector<Renderer*> renderers;
    if (playbackRendererRole != nullptr)
        renderers.push_back (playbackRendererRole.get());
    if (editorRendererRole != nullptr)
        renderers.push_back (editorRendererRole.get());
    return renderers;
}

void AudioProcessorExtension::prepareToPlayForARA (double sampleRate,
                                                   int samplesPerBlock,
                                                   int numChannels,
                                                   juce::AudioProcessor::ProcessingPrecision precision)
{
    for (auto* renderer : renderersInOrder())
        renderer->prepareToPlay (sampleRate, samplesPerBlock, numChannels, precision, Renderer::AlwaysNonRealtime::no);
}

void AudioProcessorExtension::releaseResourcesForARA()
{
    for (auto* renderer : renderersInOrder())
        renderer->releaseResources();
}

bool AudioProcessorExtension::processBlockForARA (juce::AudioBuffer<float>& buffer,
                                                  juce::AudioProcessor::Realtime realtime,
                                                  const juce::AudioPlayHead::PositionInfo& position)
{
    bool success = true;
    for (auto* renderer : renderersInOrder())
        success = renderer->processBlock (buffer, realtime, position) && success;
    return success;
}
} // namespace arakit
