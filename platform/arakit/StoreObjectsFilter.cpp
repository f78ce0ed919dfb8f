/*
 * Fixes the set of audio modifications to archive when the filter is built, either from the whole
 * document or from the host's list.
 */
#include "platform/arakit/StoreObjectsFilter.h"

#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"

namespace arakit
{
StoreObjectsFilter::StoreObjectsFilter (const Document& document)
    : documentData (true)
{
    // The pointers are collected once, so modifications added to the document later are not
    // included, and the filter must not outlive those it lists.
    for (auto* source : document.getAudioSources())
        for (auto* modification : source->getAudioModifications())
            modifications.push_back (modification);
}

StoreObjectsFilter::StoreObjectsFilter (bool storeDocumentData, std::vector<AudioModification*> modificationsToStore)
    : documentData (storeDocumentData),
      modifications (std::move (modificationsToStore))
{
}
} // namespace arakit
