#pragma once

#include <juce_core/juce_core.h>

class LyraxDocumentController;

namespace arakit
{
class ArchiveOutputStream;
class StoreObjectsFilter;
} // namespace arakit

/** The writer of the ARA document archive and the stream through which its reader
    reads each result block.

    The archive (little-endian; strings UTF-8 and a zero byte) holds the version (8), when
    the host asks for document data an int32 1 and the XML text of the PitchModel's track
    tree annotated with the host tracks and regions, then the number of audio
    modifications (int64) and per modification its persistent ID, its audio source's
    persistent ID and its analysed clips (int32 count; per clip the region name, the
    archive ID, the track name, "ara-track:" and the track identity, and the result block
    of PersistIO). The reader is LyraxDocumentController::doRestoreObjectsFromStream.

    Message thread, while the host stores the document.
*/
class LyraxAraPersistIO
{
public:
    /** The version the writer writes. */
    static constexpr int archiveVersion = 8;

    /** The prefix of an archived track identity. */
    static constexpr const char* trackIdentityPrefix = "ara-track:";

    /** Writes the document's objects that the filter names (all with a null filter).
        True when every write succeeded, false as soon as the stream refuses one; only
        then are the controller's cached region references brought up to date. Reports
        archiving progress to the host, 1.0 at every exit. */
    static bool LyraxDoStoreObjectsToStream (LyraxDocumentController& controller, arakit::ArchiveOutputStream& output,
                                             const arakit::StoreObjectsFilter* filter);

    /** The archive stream as one reader sees it (a result block's, or the reader of the
        archive's records): everything is passed on, and a read that returns fewer bytes
        than asked marks the input failed for good. */
    class ClipInput : public juce::InputStream
    {
    public:
        explicit ClipInput (juce::InputStream& archiveStream)
            : archive (archiveStream)
        {}

        /** Whether a read came back short. */
        bool failed() const noexcept { return readFailed; }

        juce::int64 getTotalLength() override { return archive.getTotalLength(); }
        bool isExhausted() override { return archive.isExhausted(); }
        juce::int64 getPosition() override { return archive.getPosition(); }
        bool setPosition (juce::int64 newPosition) override { return archive.setPosition (newPosition); }

        int read (void* destination, int size) override
        {
            const int got = archive.read (destination, size);
            if (got < size)
                readFailed = true;
            return got;
        }

    private:
        juce::InputStream& archive;
        bool readFailed = false;
    };
};
