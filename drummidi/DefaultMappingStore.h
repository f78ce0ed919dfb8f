#pragma once

#include "drummidi/MappingStore.h"

namespace DrumMidi
{
/** Holds the process-wide mapping store (MappingStore::Default()) and deletes it when
    JUCE shuts down. Created on first use under a critical section. */
class DefaultMappingStore : public juce::DeletedAtShutdown
{
public:
    DefaultMappingStore();
    ~DefaultMappingStore() override;

    MappingStore store;

    JUCE_DECLARE_SINGLETON (DefaultMappingStore, false)
};
} // namespace DrumMidi
