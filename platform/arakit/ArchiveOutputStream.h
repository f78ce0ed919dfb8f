#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <juce_core/juce_core.h>

namespace arakit
{
class HostArchivingController;

/** The archive the host stores, written as a stream through the host's archiving
    controller. Once the host refuses a write the stream is marked failed and every
    later write fails without reaching the host. Made by the document controller for
    one store; message thread. */
class ArchiveOutputStream : public juce::OutputStream
{
public:
    ArchiveOutputStream (HostArchivingController& archiving, HostRef archiveWriter);

    /** Whether the host refused a write. */
    bool failed() const noexcept { return writeFailed; }

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* dataToWrite, size_t numberOfBytes) override;

private:
    HostArchivingController& archiving;
    HostRef writer;
    juce::int64 position = 0;
    bool writeFailed = false;
};
} // namespace arakit
