#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace arakit
{
class AudioModification;
class Document;

/** What the host asks the plug-in to take from an archive: whether the document data,
    and which current audio modification takes the state archived under a persistent
    ID (the host may have given its objects new IDs since the archive was written). */
class RestoreObjectsFilter
{
public:
    /** Everything, each archived ID standing for the current modification of that ID. */
    explicit RestoreObjectsFilter (const Document& document);

    /** The host's choice: archived persistent ID -> current persistent ID. An archived
        ID that is not in the map is not restored. */
    RestoreObjectsFilter (const Document& document,
                          bool restoreDocumentData,
                          std::map<juce::String, juce::String> currentIDsForArchivedIDs);

    bool shouldRestoreDocumentData() const noexcept { return documentData; }

    /** The modification of the document that takes the state archived under the ID;
        null when the host does not restore it or the document has no such modification. */
    AudioModification* getAudioModificationToRestoreStateWithID (const juce::String& archivedPersistentID) const;

private:
    const Document& document;
    bool documentData;
    std::optional<std::map<juce::String, juce::String>> idMap;
};
} // namespace arakit
