/*
 * Plays the host's side of reading and writing archives held in memory. A begin call registers a
 * handle and opens an entry under it, the plug-in's calls reach that entry through find, and the
 * matching finish call closes both. Misuse goes to the contract checker and the call fails with
 * false, zero or an empty string, while an injected write fault only returns false.
 */
#include "platform/arakit/host/HostArchives.h"

namespace arakit::host
{
namespace
{
    /** Adds the time of its scope to a total. */
    struct ScopedHostTime
    {
        // Holds a reference to the total, which must outlive the scope; the time is added on every
        // way out, early returns included.
        explicit ScopedHostTime (double& totalSeconds)
            : total (totalSeconds)
        {}
        ~ScopedHostTime() { total += juce::Time::getMillisecondCounterHiRes() / 1000.0 - start; }

        double& total;
        const double start = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    };
} // namespace

Archive Archive::truncatedTo (size_t size) const
{
    // A size beyond the data keeps all of it, and the identifier stays as it was.
    return { juce::MemoryBlock (data.getData(), juce::jmin (size, data.getSize())), archiveID };
}

HostArchives::HostArchives (ContractChecker& contractChecker, HostObjects& hostObjects)
    : checker (contractChecker),
      objects (hostObjects)
{
}

HostRef HostArchives::beginWriting (const juce::String& archiveID, ArchiveFaults faults)
{
    // The handle is registered and the entry opened together, since find takes a live archive
    // handle to have an entry.
    const auto ref = objects.add (HostObjects::Kind::archive);
    open[ref] = { { {}, archiveID }, true, faults };
    return ref;
}

Archive HostArchives::finishWriting (HostRef writer)
{
    auto archive = std::move (open.at (writer).archive);
    // Doubling may have left spare bytes at the end: 120 bytes written into a block of 200 come
    // back as 120. The count is a separate member, so it is still valid after the archive was
    // moved out.
    archive.data.setSize (static_cast<size_t> (open.at (writer).written));
    open.erase (writer);
    objects.markDestroyed (writer);
    return archive;
}

HostRef HostArchives::beginReading (const Archive& archive)
{
    const auto ref = objects.add (HostObjects::Kind::archive);
    // The reader gets its own copy, so the caller's archive may change or go away meanwhile.
    open[ref] = { archive, false, {} };
    return ref;
}

void HostArchives::finishReading (HostRef reader)
{
    open.erase (reader);
    objects.markDestroyed (reader);
}

void HostArchives::clearProgress()
{
    archivingProgress.clear();
    unarchivingProgress.clear();
}

HostArchives::OpenArchive* HostArchives::find (HostRef ref, bool writing, const juce::String& call)
{
    // The thread check comes first, so a call from another thread never touches the map, which has
    // no lock.
    if (! checker.checkMessageThread (call) || ! objects.checkLive (ref, HostObjects::Kind::archive, call))
        return nullptr;

    auto& entry = open.at (ref);
    // A handle serves one direction only: reading from an archive being written is a violation,
    // and so is the reverse.
    if (entry.writing != writing)
    {
        checker.report (call + " was used on an archive that is being " + (entry.writing ? "written." : "read."));
        return nullptr;
    }
    return &entry;
}

juce::int64 HostArchives::getArchiveSize (HostRef archiveReader)
{
    auto* entry = find (archiveReader, false, "getArchiveSize");
    return entry != nullptr ? static_cast<juce::int64> (entry->archive.data.getSize()) : 0;
}

bool HostArchives::readBytesFromArchive (HostRef archiveReader, juce::int64 position, juce::int64 length, void* buffer)
{
    // Counted before the checks, so refused calls are in the count and their time in the total.
    ++callCounts.reads;
    const ScopedHostTime timing (callCounts.hostSeconds);
    auto* entry = find (archiveReader, false, "readBytesFromArchive");
    if (entry == nullptr)
        return false;

    const auto size = static_cast<juce::int64> (entry->archive.data.getSize());
    // A read may end exactly at the archive's size: in 100 bytes, position 90 with length 10
    // passes and length 11 is reported.
    if (position < 0 || length < 0 || position + length > size)
    {
        checker.report ("readBytesFromArchive asked for bytes " + juce::String (position) + " to " + juce::String (position + length)
                        + " of an archive of " + juce::String (size) + ".");
        return false;
    }

    entry->archive.data.copyTo (buffer, static_cast<int> (position), static_cast<size_t> (length));
    return true;
}

bool HostArchives::writeBytesToArchive (HostRef archiveWriter, juce::int64 position, juce::int64 length, const void* buffer)
{
    ++callCounts.writes;
    const ScopedHostTime timing (callCounts.hostSeconds);
    auto* entry = find (archiveWriter, true, "writeBytesToArchive");
    if (entry == nullptr)
        return false;

    if (position < 0 || length < 0)
    {
        checker.report ("writeBytesToArchive was given position " + juce::String (position) + " and length " + juce::String (length) + ".");
        return false;
    }

    // An injected fault, not a broken rule, so nothing is reported. With a limit of 100, a write
    // ending at 100 passes and one ending at 101 is refused whole.
    if (entry->faults.refuseWritesFromByte.has_value() && position + length > *entry->faults.refuseWritesFromByte)
        return false;

    // The archive grows by doubling, as a host's buffer would, and is cut to the bytes
    // written when the writing finishes.
    auto& data = entry->archive.data;
    const auto end = position + length;
    // From 100 bytes, a write ending at 120 grows the block to 200 and one ending at 500 grows it
    // to 500. New bytes are zeroed, so a gap the plug-in skips reads as zeros.
    if (static_cast<juce::int64> (data.getSize()) < end)
        data.setSize (static_cast<size_t> (juce::jmax (end, 2 * static_cast<juce::int64> (data.getSize()))), true);
    data.copyFrom (buffer, static_cast<int> (position), static_cast<size_t> (length));
    // The furthest end counts, so going back to rewrite the first bytes does not shorten the
    // archive.
    entry->written = juce::jmax (entry->written, end);
    return true;
}

void HostArchives::notifyDocumentArchivingProgress (float value)
{
    // A report from another thread is recorded as a violation and its value dropped, as the list
    // has no lock.
    if (checker.checkMessageThread ("notifyDocumentArchivingProgress"))
        archivingProgress.push_back (value);
}

void HostArchives::notifyDocumentUnarchivingProgress (float value)
{
    if (checker.checkMessageThread ("notifyDocumentUnarchivingProgress"))
        unarchivingProgress.push_back (value);
}

juce::String HostArchives::getDocumentArchiveID (HostRef archiveReader)
{
    auto* entry = find (archiveReader, false, "getDocumentArchiveID");
    return entry != nullptr ? entry->archive.archiveID : juce::String();
}
} // namespace arakit::host
