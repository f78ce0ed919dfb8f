/*
 * Keeps the shared store's files in the DrumMidiMappings folder under the product data root.
 */
#include "drummidi/DefaultMappingStore.h"

#include "platform/ProductFolders.h"

namespace DrumMidi
{
JUCE_IMPLEMENT_SINGLETON (DefaultMappingStore)

DefaultMappingStore::DefaultMappingStore()
    : store (lyrax::productDataRoot().getChildFile ("DrumMidiMappings"))
{
}

DefaultMappingStore::~DefaultMappingStore()
{
    // Resets JUCE's instance pointer, which would otherwise dangle.
    clearSingletonInstance();
}
} // namespace DrumMidi
