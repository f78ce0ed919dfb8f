#pragma once

#include "platform/arakit/EditorView.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace arakit
{
/** The part of a plug-in editor that reaches the host's editor view of its instance.
    A plug-in's editor derives from juce::AudioProcessorEditor and from this class; while
    it exists, the instance's editor view (when the host bound it in that role) counts
    as open. Message thread. */
class AudioProcessorEditorExtension
{
public:
    /** The processor must also be an AudioProcessorExtension to reach an editor view. */
    explicit AudioProcessorEditorExtension (juce::AudioProcessor* processor);
    virtual ~AudioProcessorEditorExtension();
    AudioProcessorEditorExtension (const AudioProcessorEditorExtension&) = delete;
    AudioProcessorEditorExtension& operator= (const AudioProcessorEditorExtension&) = delete;

    /** The instance's editor view as the plug-in's own class; null without one. */
    template <typename ViewType = EditorView>
    ViewType* getARAEditorView() const noexcept
    {
        return dynamic_cast<ViewType*> (araEditorView);
    }

    bool isARAEditorView() const noexcept { return araEditorView != nullptr; }

private:
    EditorView* araEditorView = nullptr;
};
} // namespace arakit
