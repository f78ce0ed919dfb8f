#pragma once

#include "platform/arakit/ContentRecords.h"
#include "platform/arakit/DocumentController.h"
#include "platform/arakit/MusicalContext.h"

#include <vector>

namespace arakit
{
/** A reader of one kind of a musical context's content through the host: tempo entries
    (ContentTempoEntry), bar signatures (ContentBarSignature) or key signatures
    (ContentKeySignature). Open it only when isAvailable says the host has the content,
    and destroy it before the call that opened it returns. Message thread. */
template <typename Record>
class HostContentReader
{
public:
    static constexpr ContentType contentType = ContentTypeOf<Record>::value;

    /** Whether the host offers this content for the context (false when the host offers
        no content access at all). */
    static bool isAvailable (const MusicalContext& context)
    {
        auto* host = context.getDocumentController().getHostContentAccessController();
        return host != nullptr && host->isMusicalContextContentAvailable (context.getHostRef(), contentType);
    }

    static ContentGrade getGrade (const MusicalContext& context)
    {
        auto* host = context.getDocumentController().getHostContentAccessController();
        return host != nullptr ? host->getMusicalContextContentGrade (context.getHostRef(), contentType) : ContentGrade::initial;
    }

    /** Opens a reader over the whole content, or only the events inside the range. */
    explicit HostContentReader (const MusicalContext& context, const TimeRange* range = nullptr)
        : host (context.getDocumentController().getHostContentAccessController()),
          reader (host != nullptr ? host->createMusicalContextContentReader (context.getHostRef(), contentType, range) : 0)
    {
        jassert (reader != 0); // open a reader only when the content is available
    }

    ~HostContentReader()
    {
        if (reader != 0)
            host->destroyContentReader (reader);
    }

    HostContentReader (const HostContentReader&) = delete;
    HostContentReader& operator= (const HostContentReader&) = delete;

    int getEventCount() const { return reader != 0 ? host->getContentReaderEventCount (reader) : 0; }

    /** The event's record; index from 0 to getEventCount() - 1. */
    const Record& getDataForEvent (int eventIndex) const
    {
        jassert (juce::isPositiveAndBelow (eventIndex, getEventCount()));
        return *static_cast<const Record*> (host->getContentReaderDataForEvent (reader, eventIndex));
    }

    /** Every event, copied in the host's order. Names of key signatures still point
        into the reader and are valid only while it lives. */
    std::vector<Record> getAllEvents() const
    {
        std::vector<Record> events;
        const auto count = getEventCount();
        events.reserve (static_cast<size_t> (juce::jmax (0, count)));
        for (int i = 0; i < count; ++i)
            events.push_back (getDataForEvent (i));
        return events;
    }

private:
    HostContentAccessController* host;
    HostRef reader;
};
} // namespace arakit
