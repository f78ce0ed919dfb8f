/*
 * Passes each write to the host at an explicit offset and advances only once the host has accepted
 * it.
 */
#include "platform/arakit/ArchiveOutputStream.h"

#include "platform/arakit/HostArchivingController.h"

namespace arakit
{
ArchiveOutputStream::ArchiveOutputStream (HostArchivingController& archivingController, HostRef archiveWriter)
    : archiving (archivingController),
      writer (archiveWriter)
{
}

bool ArchiveOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;

    // There is no upper limit: seeking past the written data succeeds, and the next write simply
    // carries that offset.
    position = newPosition;
    return true;
}

bool ArchiveOutputStream::write (const void* dataToWrite, size_t numberOfBytes)
{
    if (writeFailed)
        return false;

    if (numberOfBytes == 0)
        return true;

    if (! archiving.writeBytesToArchive (writer, position, static_cast<juce::int64> (numberOfBytes), dataToWrite))
    {
        writeFailed = true;
        return false;
    }

    position += static_cast<juce::int64> (numberOfBytes);
    return true;
}
} // namespace arakit
