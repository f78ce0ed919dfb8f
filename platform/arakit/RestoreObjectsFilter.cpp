/*
 * Answers which current audio modification takes an archived state. The archived ID is first
 * translated through the host's map, if one was given, and the result is then looked up in the
 * document.
 */
#include "platform/arakit/RestoreObjectsFilter.h"

#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/Document.h"

namespace arakit
{
RestoreObjectsFilter::RestoreObjectsFilter (const Document& doc)
    : document (doc),
      documentData (true)
{}

RestoreObjectsFilter::RestoreObjectsFilter (const Document& doc,
                                            bool restoreDocumentData,
                                            std::map<juce::String, juce::String> currentIDsForArchivedIDs)
    : document (doc),
      documentData (restoreDocumentData),
      idMap (std::move (currentIDsForArchivedIDs))
{
}

AudioModification* RestoreObjectsFilter::getAudioModificationToRestoreStateWithID (const juce::String& archivedPersistentID) const
{
    auto currentID = archivedPersistentID;
    // No map means IDs are unchanged, whereas an empty map restores nothing. With a map of only
    // "a" to "b", asking for "a" finds the modification now called "b", and asking for "b" gives
    // null.
    if (idMap.has_value())
    {
        const auto it = idMap->find (archivedPersistentID);
        if (it == idMap->end())
            return nullptr;
        currentID = it->second;
    }

    // Searched anew on each call, so the answer follows the document's present state; the first
    // match wins.
    for (auto* source : document.getAudioSources())
        for (auto* modification : source->getAudioModifications())
            if (modification->getPersistentID() == currentID)
                return modification;

    return nullptr;
}
} // namespace arakit
