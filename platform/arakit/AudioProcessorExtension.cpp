/*
 * Creates the role objects a host asks for and passes the processor's prepare, release and process
 * calls on to the renderers among them. Until bindToARA has run, the role pointers are null, so
 * those calls do nothing and processBlockForARA returns true. The editor view takes no part in
 * them.
 */
#include "platform/arakit/AudioProcessorExtension.h"

#include "platform/arakit/DocumentController.h"

namespace arakit
{
void AudioProcessorExtension::bindToARA (DocumentController& controller, InstanceRoles roles)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! boundToARA); // a host binds an instance once
    // Where assertions are compiled out, a second bind is ignored, so role objects already handed
    // out as raw pointers stay valid.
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

std::array<Renderer*, 2> AudioProcessorExtension::renderersInOrder() const noexcept
{
    return { playbackRendererRole.get(), editorRendererRole.get() };
}

void AudioProcessorExtension::prepareToPlayForARA (double sampleRate,
                                                   int samplesPerBlock,
                                                   int numChannels,
                                                   juce::AudioProcessor::ProcessingPrecision precision)
{
    for (auto* renderer : renderersInOrder())
        if (renderer != nullptr)
            renderer->prepareToPlay (sampleRate, samplesPerBlock, numChannels, precision, Renderer::AlwaysNonRealtime::no);
}

void AudioProcessorExtension::releaseResourcesForARA()
{
    for (auto* renderer : renderersInOrder())
        if (renderer != nullptr)
            renderer->releaseResources();
}

bool AudioProcessorExtension::processBlockForARA (juce::AudioBuffer<float>& buffer,
                                                  juce::AudioProcessor::Realtime realtime,
                                                  const juce::AudioPlayHead::PositionInfo& position)
{
    // The render call stands to the left of && so that the editor renderer still runs after the
    // playback renderer has failed; the other way round, short-circuiting would skip it.
    bool success = true;
    for (auto* renderer : renderersInOrder())
        if (renderer != nullptr)
            success = renderer->processBlock (buffer, realtime, position) && success;
    return success;
}
} // namespace arakit
