// Storing and restoring the document archive through the host: filters, archive
// identifiers, progress, a write the host refuses and a truncated archive.

#include "platform/arakit/ArchiveInputStream.h"
#include "platform/arakit/ArchiveOutputStream.h"
#include "platform/arakit/RestoreObjectsFilter.h"
#include "platform/arakit/StoreObjectsFilter.h"
#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

using namespace arakit;
using namespace arakit::test;
using arakit::host::Archive;
using arakit::host::SimulatedHost;

namespace
{
/** Stores whether document data was asked for and the persistent IDs of the
    modifications to store; restores them through the filter. Ignores whether its writes
    succeed, so that the layer's own answer to a refused write shows. */
class ArchivingController : public DocumentController
{
public:
    using DocumentController::DocumentController;

    juce::String restoredDocumentData;
    std::vector<std::string> restored; // "archived id -> current id or none"
    bool restoreCalled = false;
    bool inputWasExhausted = false;
    bool inputFailed = false;

protected:
    // The layout is a bool, the document data string if that bool is true, an int count and then
    // one ID string per modification. doRestoreObjectsFromStream reads the same fields in the same
    // order, so a change to either needs the matching change in the other.
    bool doStoreObjectsToStream (ArchiveOutputStream& output, const StoreObjectsFilter* filter) override
    {
        output.writeBool (filter->shouldStoreDocumentData());
        if (filter->shouldStoreDocumentData())
            output.writeString ("document data");

        const auto& modifications = filter->getAudioModificationsToStore();
        // The count goes ahead of the IDs because the restoring loop needs to know how many
        // strings to expect.
        output.writeInt (static_cast<int> (modifications.size()));
        for (size_t i = 0; i < modifications.size(); ++i)
        {
            output.writeString (modifications[i]->getPersistentID());
            // Progress is the share of modifications written so far: with two of them the host
            // hears 1/2 = 0.5 and then 2/2 = 1.0. With none, the loop does not run, so nothing is
            // divided by zero and no progress is sent.
            getHostArchivingController()->notifyDocumentArchivingProgress (static_cast<float> (i + 1) / static_cast<float> (modifications.size()));
        }
        return true;
    }

    bool doRestoreObjectsFromStream (ArchiveInputStream& input, const RestoreObjectsFilter* filter) override
    {
        // Set before anything is read, so a test can tell a restore that never reached the plug-in
        // from one that found little in the archive.
        restoreCalled = true;
        if (input.readBool())
            restoredDocumentData = input.readString();

        const auto count = input.readInt();
        // The count comes from the archive and may promise more entries than a cut one holds, so
        // the loop also ends once the stream is exhausted. The check comes before each entry: an
        // ID that is cut in the middle is still read and recorded.
        for (int i = 0; i < count && ! input.isExhausted(); ++i)
        {
            const auto archivedID = input.readString();
            // The filter turns the archived ID into the modification that now stands for it, or
            // null when this entry is not to be restored. Both outcomes are recorded, so the tests
            // see skipped entries too.
            auto* current = filter->getAudioModificationToRestoreStateWithID (archivedID);
            restored.push_back ((archivedID + " -> " + (current != nullptr ? current->getPersistentID() : "none")).toStdString());
        }
        getHostArchivingController()->notifyDocumentUnarchivingProgress (1.0f);
        // Taken after the last read, when a whole archive has been used up as well. Exhaustion
        // alone therefore does not show that data was missing; it is kept apart from failure,
        // which is recorded next.
        inputWasExhausted = input.isExhausted();
        inputFailed = input.failed();
        return true;
    }
};

class DocumentArchive : public ::testing::Test
{
protected:
    DocumentArchive()
    {
        // The members below are initialised before this body runs, so the host is ready here and
        // the null defaults of first and second cannot overwrite the pointers assigned in the
        // edit.
        host.edit ([&] {
            auto* source = host.addAudioSource ({ juce::String ("Kit"), "source-1" }, rampSamples (1, 10));
            first = host.addAudioModification (source, { juce::String ("First"), "modification-1" });
            second = host.addAudioModification (source, { juce::String ("Second"), "modification-2" });
        });
    }

    ArchivingController& controller() { return host.getDocumentController<ArchivingController>(); }

    bool restore (const Archive& archive, std::optional<SimulatedHost::RestoreRequest> request = std::nullopt)
    {
        // The result leaves the edit through this local, because the lambda itself returns
        // nothing. It stays false unless the host reports success.
        bool restored = false;
        host.edit ([&] { restored = host.restoreArchive (archive, request); });
        return restored;
    }

    // Must stay declared ahead of host, which is constructed from it and destroyed before it.
    Factory factory = makeFactory<ArchivingController>();
    SimulatedHost host { factory };
    AudioModification* first = nullptr;
    AudioModification* second = nullptr;
};
} // namespace

TEST_F (DocumentArchive, WithoutFiltersEverythingIsStoredAndRestoredUnderItsOwnID)
{
    const auto stored = host.storeArchive();
    ASSERT_TRUE (stored.succeeded);
    EXPECT_EQ (stored.archive.archiveID, currentArchiveID);
    EXPECT_EQ (host.getArchives().getArchivingProgress(), (std::vector<float> { 0.5f, 1.0f }));

    EXPECT_TRUE (restore (stored.archive));
    EXPECT_EQ (controller().restoredDocumentData, "document data");
    EXPECT_EQ (controller().restored, (std::vector<std::string> { "modification-1 -> modification-1", "modification-2 -> modification-2" }));
    EXPECT_EQ (host.getArchives().getUnarchivingProgress(), (std::vector<float> { 1.0f }));
    EXPECT_TRUE (controller().inputWasExhausted);
    EXPECT_FALSE (controller().inputFailed);
}

TEST_F (DocumentArchive, FiltersChooseWhatIsStoredAndMapArchivedToCurrentIDs)
{
    // The request leaves out the document data and lists second ahead of first. The plug-in stores
    // in the order the filter gives, so "modification-2" is also the first entry to come back.
    const auto stored = host.storeArchive (SimulatedHost::StoreRequest { false, { second, first } });
    ASSERT_TRUE (stored.succeeded);

    // The host gave its modifications new IDs since: the archived "modification-2" is
    // now "modification-1"; "modification-1" is not restored.
    SimulatedHost::RestoreRequest request { false, { { "modification-2", "modification-1" } } };
    // The map has one entry, from archived "modification-2" to current "modification-1". The other
    // archived ID finds no match and is recorded with "none".
    EXPECT_TRUE (restore (stored.archive, request));
    EXPECT_TRUE (controller().restoredDocumentData.isEmpty());
    EXPECT_EQ (controller().restored, (std::vector<std::string> { "modification-2 -> modification-1", "modification-1 -> none" }));
}

TEST_F (DocumentArchive, AWriteTheHostRefusesFailsTheStore)
{
    // In JUCE's encoding the bool takes 1 byte, "document data" with its terminator 14 and the
    // count 4, which makes 19. The first ID needs 15 more, so a limit of 20 is hit there, after
    // some writes have succeeded.
    const auto stored = host.storeArchive (std::nullopt, { 20 });
    EXPECT_FALSE (stored.succeeded) << "the plug-in ignored the refused write, the layer did not";
    EXPECT_LE (stored.archive.data.getSize(), 20u);
}

TEST_F (DocumentArchive, ATruncatedArchiveEndsTheStreamEarly)
{
    const auto stored = host.storeArchive();
    ASSERT_TRUE (stored.succeeded);
    // The last ID takes 15 bytes with its terminator. Cutting 6 leaves 9 of them, "modificat", so
    // the first entry stays whole and the second is damaged but still begun.
    const auto truncated = stored.archive.truncatedTo (stored.archive.data.getSize() - 6);

    // The restore still counts as a success, since the controller returns true whatever it managed
    // to read.
    EXPECT_TRUE (restore (truncated));
    ASSERT_EQ (controller().restored.size(), 2u);
    EXPECT_EQ (controller().restored[0], "modification-1 -> modification-1");
    EXPECT_NE (controller().restored[1], "modification-2 -> modification-2");
    EXPECT_TRUE (controller().inputWasExhausted);
    EXPECT_FALSE (controller().inputFailed) << "reading past the end is the end, not a host failure";
    EXPECT_TRUE (host.getContractChecker().getViolations().empty()) << "the stream never asks the host for bytes beyond the end";
}

TEST_F (DocumentArchive, OnlyTheCurrentAndTheCompatibleArchiveIDsAreRead)
{
    const auto stored = host.storeArchive();

    // Each variant is a copy that differs from the stored archive in its ID alone, so the ID must
    // be what decides the outcome.
    auto older = stored.archive;
    older.archiveID = olderArchiveID;
    EXPECT_TRUE (restore (older));
    EXPECT_TRUE (controller().restoreCalled);

    // The restore of the older archive set this flag. Without the reset, the last check could not
    // show that the foreign archive is turned away before the controller is called.
    controller().restoreCalled = false;
    auto foreign = stored.archive;
    foreign.archiveID = "another.plugin.archive";
    EXPECT_FALSE (restore (foreign));
    EXPECT_FALSE (controller().restoreCalled);
}

TEST_F (DocumentArchive, TheInputStreamStaysInsideTheArchive)
{
    Archive archive { juce::MemoryBlock ("abcdef", 6), currentArchiveID };
    const auto reader = host.getArchives().beginReading (archive);
    {
        // The inner block destroys the stream before finishReading ends the reader it works on.
        ArchiveInputStream input (host.getArchives(), reader);
        EXPECT_EQ (input.getTotalLength(), 6);
        // A position past the end is refused but still moves the stream: it lands on 6, the end,
        // rather than staying at 0.
        EXPECT_FALSE (input.setPosition (7));
        EXPECT_EQ (input.getPosition(), 6);
        EXPECT_TRUE (input.setPosition (4));
        char bytes[4] = {};
        // From position 4 of 6 only "ef" is left, so a request for 4 bytes yields 2. A short read
        // counts as the end of the stream, not as a failure.
        EXPECT_EQ (input.read (bytes, 4), 2);
        EXPECT_EQ (std::string (bytes, 2), "ef");
        EXPECT_TRUE (input.isExhausted());
        EXPECT_FALSE (input.failed());
    }
    host.getArchives().finishReading (reader);
}
