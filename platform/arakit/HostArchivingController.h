#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <juce_core/juce_core.h>

namespace arakit
{
/** The host's service for the document archive: the bytes of an archive being written
    or read, and progress reports. Implemented by the host; called on the message thread
    while the host stores or restores the document. */
class HostArchivingController
{
public:
    virtual ~HostArchivingController() = default;

    /** The size in bytes of the archive being read. */
    virtual juce::int64 getArchiveSize (HostRef archiveReader) = 0;

    /** Reads length bytes at position; the range must lie inside the archive. Returns
        false when the host could not deliver them. */
    virtual bool readBytesFromArchive (HostRef archiveReader, juce::int64 position, juce::int64 length, void* buffer) = 0;

    /** Writes length bytes at position. Returns false when the host refuses them. */
    virtual bool writeBytesToArchive (HostRef archiveWriter, juce::int64 position, juce::int64 length, const void* buffer) = 0;

    /** Progress of storing or restoring the document, from 0 to 1. */
    virtual void notifyDocumentArchivingProgress (float value) = 0;
    virtual void notifyDocumentUnarchivingProgress (float value) = 0;

    /** The archive identifier under which the archive being read was written. */
    virtual juce::String getDocumentArchiveID (HostRef archiveReader) = 0;
};
} // namespace arakit
