#pragma once

namespace arakit
{
/** A snapshot of content that the plug-in offers the host (for example the notes of a
    playback region), made by the document controller's content hooks and read by the
    host until it destroys the reader. Message thread only. */
class ContentReader
{
public:
    virtual ~ContentReader() = default;

    virtual int getEventCount() const = 0;

    /** A pointer to the record of the event, of the record type of the reader's content
        type (ContentNote for notes), valid while the reader lives. */
    virtual const void* getDataForEvent (int eventIndex) const = 0;
};
} // namespace arakit
