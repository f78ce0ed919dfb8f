#pragma once

#include <vector>

namespace arakit
{
class AudioModification;
class Document;

/** What the host asks the plug-in to write into an archive: whether the document data
    (everything not tied to an audio modification) and which audio modifications. */
class StoreObjectsFilter
{
public:
    /** Everything: the document data and every audio modification of the document, in
        the order of its audio sources and their modifications. */
    explicit StoreObjectsFilter (const Document& document);

    /** The host's choice. */
    StoreObjectsFilter (bool storeDocumentData, std::vector<AudioModification*> modificationsToStore);

    bool shouldStoreDocumentData() const noexcept { return documentData; }
    const std::vector<AudioModification*>& getAudioModificationsToStore() const noexcept { return modifications; }

private:
    bool documentData;
    std::vector<AudioModification*> modifications;
};
} // namespace arakit
