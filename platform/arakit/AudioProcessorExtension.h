#pragma once

#include "platform/arakit/EditorRenderer.h"
#include "platform/arakit/EditorView.h"
#include "platform/arakit/InstanceRoles.h"
#include "platform/arakit/PlaybackRenderer.h"

#include <array>
#include <memory>

namespace arakit
{
class DocumentController;

/** The part of an audio processor that a host binds to a document. A plug-in's
    processor derives from juce::AudioProcessor and from this class.

    The host binds an instance once, with any combination of roles; the instance then
    owns the playback renderer, editor renderer and editor view the document controller
    made for those roles until it is destroyed. The host binds on the message thread;
    the ForARA operations are for the processor's own prepareToPlay, releaseResources and
    processBlock. A host destroys its bound instances before their document.
*/
class AudioProcessorExtension
{
public:
    AudioProcessorExtension() = default;
    virtual ~AudioProcessorExtension() = default;
    AudioProcessorExtension (const AudioProcessorExtension&) = delete;
    AudioProcessorExtension& operator= (const AudioProcessorExtension&) = delete;

    bool isBoundToARA() const noexcept { return boundToARA; }

    /** The role objects, as the plug-in's own classes; null when the role is missing. */
    template <typename RendererType = PlaybackRenderer>
    RendererType* getPlaybackRenderer() const noexcept
    {
        return dynamic_cast<RendererType*> (playbackRendererRole.get());
    }

    template <typename RendererType = EditorRenderer>
    RendererType* getEditorRenderer() const noexcept
    {
        return dynamic_cast<RendererType*> (editorRendererRole.get());
    }

    template <typename ViewType = EditorView>
    ViewType* getEditorView() const noexcept
    {
        return dynamic_cast<ViewType*> (editorViewRole.get());
    }

    /** Host side: binds the instance to the controller's document with the given roles,
        then calls didBindToARA. */
    void bindToARA (DocumentController& controller, InstanceRoles roles);

protected:
    /** Called once the host has bound the instance and its role objects exist. */
    virtual void didBindToARA() {}

    /** Prepares the playback renderer, then the editor renderer (those present). */
    void prepareToPlayForARA (double sampleRate,
                              int samplesPerBlock,
                              int numChannels,
                              juce::AudioProcessor::ProcessingPrecision precision);

    /** Releases the playback renderer, then the editor renderer. */
    void releaseResourcesForARA();

    /** Lets the playback renderer, then the editor renderer render into the buffer.
        Returns whether both (those present) succeeded. */
    bool processBlockForARA (juce::AudioBuffer<float>& buffer,
                             juce::AudioProcessor::Realtime realtime,
                             const juce::AudioPlayHead::PositionInfo& position);

private:
    /** The playback renderer, then the editor renderer; null where a role is missing.
        Allocates nothing: processBlockForARA runs on the audio thread. */
    std::array<Renderer*, 2> renderersInOrder() const noexcept;

    bool boundToARA = false;
    std::unique_ptr<PlaybackRenderer> playbackRendererRole;
    std::unique_ptr<EditorRenderer> editorRendererRole;
    std::unique_ptr<EditorView> editorViewRole;
};
} // namespace arakit
