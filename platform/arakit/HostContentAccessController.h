#pragma once

#include "platform/arakit/ArakitTypes.h"

namespace arakit
{
/** The host's service for reading the content of its musical contexts (tempo entries,
    bar signatures, key signatures). Implemented by the host; called on the message
    thread. A reader must be destroyed before its musical context is destroyed. */
class HostContentAccessController
{
public:
    virtual ~HostContentAccessController() = default;

    virtual bool isMusicalContextContentAvailable (HostRef musicalContext, ContentType type) = 0;
    virtual ContentGrade getMusicalContextContentGrade (HostRef musicalContext, ContentType type) = 0;

    /** A reader over the content of the given type, restricted to the range when one is
        given; 0 when the content is not available. */
    virtual HostRef createMusicalContextContentReader (HostRef musicalContext, ContentType type, const TimeRange* range) = 0;

    virtual int getContentReaderEventCount (HostRef reader) = 0;

    /** A pointer to the record of the event (the record type of the reader's content
        type), valid until the reader is destroyed. */
    virtual const void* getContentReaderDataForEvent (HostRef reader, int eventIndex) = 0;

    virtual void destroyContentReader (HostRef reader) = 0;
};
} // namespace arakit
