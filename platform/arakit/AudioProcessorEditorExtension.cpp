/*
 * Marks the instance's editor view as open for as long as this object lives.
 */
#include "platform/arakit/AudioProcessorEditorExtension.h"

#include "platform/arakit/AudioProcessorExtension.h"

namespace arakit
{
AudioProcessorEditorExtension::AudioProcessorEditorExtension (juce::AudioProcessor* processor)
{
    // A null processor also ends up without a view.
    if (auto* extension = dynamic_cast<AudioProcessorExtension*> (processor))
        araEditorView = extension->getEditorView();

    if (araEditorView != nullptr)
        araEditorView->setEditorOpen (true);
}

AudioProcessorEditorExtension::~AudioProcessorEditorExtension()
{
    // The view is not owned, so it must outlive this object.
    if (araEditorView != nullptr)
        araEditorView->setEditorOpen (false);
}
} // namespace arakit
