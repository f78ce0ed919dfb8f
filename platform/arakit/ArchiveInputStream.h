#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <juce_core/juce_core.h>

namespace arakit
{
class HostArchivingController;

/** The archive the host restores, read as a stream through the host's archiving
    controller. Reads stop at the end of the archive. When the host fails a read, the
    stream is marked failed for good and the read delivers nothing (the bytes asked for
    are zeroed). Made by the document controller for one restore; message thread. */
class ArchiveInputStream : public juce::InputStream
{
public:
    ArchiveInputStream (HostArchivingController& archiving, HostRef archiveReader);

    /** Whether the host failed a read. */
    bool failed() const noexcept { return readFailed; }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    HostArchivingController& archiving;
    HostRef reader;
    juce::int64 size;
    juce::int64 position = 0;
    bool readFailed = false;
};
} // namespace arakit
