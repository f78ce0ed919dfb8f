/*
 * Turns stream reads into positioned reads of the host's archive, whose size is asked once at
 * construction, a negative one counting as empty.
 */
#include "platform/arakit/ArchiveInputStream.h"

#include "platform/arakit/HostArchivingController.h"

#include <cstring>

namespace arakit
{
ArchiveInputStream::ArchiveInputStream (HostArchivingController& archivingController, HostRef archiveReader)
    : archiving (archivingController),
      reader (archiveReader),
      size (juce::jmax<juce::int64> (0, archiving.getArchiveSize (reader)))
{
}

int ArchiveInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // At position 90 of 100, a request for 64 bytes becomes 10; a negative request becomes 0.
    const auto count = static_cast<int> (juce::jlimit<juce::int64> (0, size - position, maxBytesToRead));
    if (count == 0)
        return 0;

    if (readFailed || ! archiving.readBytesFromArchive (reader, position, count, destBuffer))
    {
        readFailed = true;
        std::memset (destBuffer, 0, static_cast<size_t> (count));
        return 0;
    }

    position += count;
    return count;
}

bool ArchiveInputStream::setPosition (juce::int64 newPosition)
{
    // An out-of-range target still moves to the nearest end, but reports false.
    position = juce::jlimit<juce::int64> (0, size, newPosition);
    return position == newPosition;
}
} // namespace arakit
