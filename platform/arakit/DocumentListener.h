#pragma once

namespace arakit
{
class Document;
class MusicalContext;
class RegionSequence;
class AudioSource;
struct DocumentProperties;

/** Notifications about a document. Every operation has an empty default. Called on the
    message thread, after the document controller has been told the same. */
class DocumentListener
{
public:
    virtual ~DocumentListener() = default;

    /** The host starts an editing cycle; isHostEditingDocument() is still false here. */
    virtual void willBeginEditing (Document*) {}

    /** The host ended an editing cycle; isHostEditingDocument() is already false here. */
    virtual void didEndEditing (Document*) {}

    /** The host runs a model update; what the plug-in queued for it is sent right after. */
    virtual void willNotifyModelUpdates (Document*) {}

    virtual void willUpdateDocumentProperties (Document*, const DocumentProperties& /* newProperties */) {}
    virtual void didUpdateDocumentProperties (Document*) {}

    virtual void didAddMusicalContextToDocument (Document*, MusicalContext*) {}
    virtual void willRemoveMusicalContextFromDocument (Document*, MusicalContext*) {}

    virtual void didAddRegionSequenceToDocument (Document*, RegionSequence*) {}
    virtual void willRemoveRegionSequenceFromDocument (Document*, RegionSequence*) {}

    /** The order of the document's region sequences changed (sent at the end of the
        editing cycle in which their order indexes changed). */
    virtual void didReorderRegionSequencesInDocument (Document*) {}

    virtual void didAddAudioSourceToDocument (Document*, AudioSource*) {}
    virtual void willRemoveAudioSourceFromDocument (Document*, AudioSource*) {}
};
} // namespace arakit
