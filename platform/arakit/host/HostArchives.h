#pragma once

#include "platform/arakit/HostArchivingController.h"
#include "platform/arakit/host/HostObjects.h"

#include <map>
#include <optional>
#include <vector>

namespace arakit::host
{
/** A document archive as a host keeps it: the bytes and the archive identifier the
    plug-in declared when it was written. */
struct Archive
{
    juce::MemoryBlock data;
    juce::String archiveID;

    /** The same archive cut after its first `size` bytes. */
    Archive truncatedTo (size_t size) const;
};

/** Faults the simulated host injects into the writing of an archive. */
struct ArchiveFaults
{
    std::optional<juce::int64> refuseWritesFromByte; // a write that reaches this byte is refused
};

/** The simulated host's archives while the plug-in writes or reads them, and the
    progress the plug-in reports. It checks that every call comes on the message thread,
    names an archive being written or read, and stays inside an archive being read. */
class HostArchives : public HostArchivingController
{
public:
    HostArchives (ContractChecker& checker, HostObjects& objects);

    HostRef beginWriting (const juce::String& archiveID, ArchiveFaults faults);
    Archive finishWriting (HostRef writer);
    HostRef beginReading (const Archive& archive);
    void finishReading (HostRef reader);

    /** How often the plug-in called readBytesFromArchive and writeBytesToArchive since
        the host began or the counts were last cleared, and the time the host spent in
        those calls (copying bytes and growing its archive), for benchmarks. */
    struct CallCounts
    {
        juce::int64 reads = 0;
        juce::int64 writes = 0;
        double hostSeconds = 0.0;
    };
    CallCounts getCallCounts() const noexcept { return callCounts; }
    void clearCallCounts() noexcept { callCounts = {}; }

    const std::vector<float>& getArchivingProgress() const noexcept { return archivingProgress; }
    const std::vector<float>& getUnarchivingProgress() const noexcept { return unarchivingProgress; }
    void clearProgress();

    juce::int64 getArchiveSize (HostRef archiveReader) override;
    bool readBytesFromArchive (HostRef archiveReader, juce::int64 position, juce::int64 length, void* buffer) override;
    bool writeBytesToArchive (HostRef archiveWriter, juce::int64 position, juce::int64 length, const void* buffer) override;
    void notifyDocumentArchivingProgress (float value) override;
    void notifyDocumentUnarchivingProgress (float value) override;
    juce::String getDocumentArchiveID (HostRef archiveReader) override;

private:
    struct OpenArchive
    {
        Archive archive;
        bool writing;
        ArchiveFaults faults;
        juce::int64 written = 0; // bytes of `archive` written so far
    };

    OpenArchive* find (HostRef ref, bool writing, const juce::String& call);

    ContractChecker& checker;
    HostObjects& objects;
    std::map<HostRef, OpenArchive> open;
    CallCounts callCounts;
    std::vector<float> archivingProgress;
    std::vector<float> unarchivingProgress;
};
} // namespace arakit::host
