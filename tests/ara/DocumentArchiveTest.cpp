/*
 * Checks the binary archive in which the controller keeps a document's analysed clips and its
 * track tree. The storing tests rebuild the expected bytes by hand and compare whole blocks, so a
 * change of layout shows at once. The restoring tests feed in archives from files or from the same
 * byte builder and look at what the controller has staged, which has to be taken between the
 * restore and the end of the editing cycle. The remaining tests refuse writes, cut archives short
 * and flip bytes; what was read before the damage must survive, and the log must say so.
 */
#include "ara/LyraxAraRegionSequence.h"
#include "ara/PersistIO.h"
#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/ara/support/ByteStreams.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

using arakit::host::Archive;
using arakit::host::SimulatedHost;
using lyrax::test::kThreeHits;
using lyrax::test::LittleEndianBytes;
using lyrax::test::makeDrumResults;
using lyrax::test::ScopedLogCapture;

namespace
{
// The closing log line of a restore that had to stop early. Tests compare it with the last line
// only, since more specific messages may come before it.
const juce::String incomplete ("Incomplete ARA archive; keeping successfully read data.");

juce::String identityOf (const arakit::RegionSequence* sequence)
{
    // The cast is to a reference, so a sequence of another type throws std::bad_cast instead of
    // giving a null pointer. The result lacks the "ara-track:" prefix that archives put in front
    // of it.
    return dynamic_cast<const LyraxAraRegionSequence&> (*sequence).getTrackIdentity();
}

juce::MemoryBlock blockOf (const AAudioToPitch::OutputResults& results)
{
    juce::MemoryOutputStream output;
    // Uses the program's own writer. The storing tests thus check where a result block stands and
    // what surrounds it, but not the layout inside the block.
    EXPECT_TRUE (PersistIO::writeAudioToPitchData (output, &results, false));
    return output.getMemoryBlock();
}

/** What a restore staged on the controller, copied before the editing cycle ends. */
struct Staged
{
    // Kept in the order of the archive, which the prefix comparison for cut archives relies on.
    std::vector<LyraxDocumentController::RestoredClip> clips;
    // Invalid when the restore staged no tree, which is how the tests tell that case from an empty
    // tree.
    juce::ValueTree trackTree;
    // Maps the modification ID found in the archive to the ID in the present document, for example
    // A1 to B7.
    std::map<juce::String, juce::String> modificationIds;

    std::vector<std::string> clipIds() const
    {
        std::vector<std::string> ids;
        for (const auto& clip : clips)
            ids.push_back (clip.clipId);
        return ids;
    }
};

Archive archiveOf (const juce::MemoryBlock& data)
{
    Archive archive;
    // Copied by construction: JUCE's copy assignment hands memcpy an empty block's null
    // pointer, which the undefined-behaviour sanitizer reports.
    archive.data = juce::MemoryBlock (data);
    // Takes the ID from the plug-in's own factory, so that the simulated host offers the data as
    // an archive of the current kind, whatever format version its bytes declare.
    archive.archiveID = createARAFactory().getConfiguration().documentArchiveID;
    return archive;
}

Archive fixture (const juce::String& name)
{
    juce::MemoryBlock data;
    // A missing file is recorded as a failure but does not stop the test, which then carries on
    // with an empty block.
    EXPECT_TRUE (lyrax::test::testDataFile ("ara/" + name).loadFileAsData (data)) << name;
    return archiveOf (data);
}

} // namespace

class DocumentArchive : public lyrax::test::AraDocumentFixture
{
protected:
    /** Stores three drum hits as the region's results. */
    std::shared_ptr<AAudioToPitch::OutputResults> analyse (const arakit::PlaybackRegion* region)
    {
        // The combined name reads like Kick|mod-A~1.00. Cutting at the first bar gives the track
        // name and the clip ID, the two keys under which results are stored.
        const juce::String layer (controller().GetPlaybackRegionCombinedNamed (region));
        return storeResults (layer.upToFirstOccurrenceOf ("|", false, false), layer.fromFirstOccurrenceOf ("|", false, false));
    }

    /** Restores the archive in an editing cycle of its own and returns what was staged
        before the cycle ended. */
    Staged restore (const Archive& archive, const SimulatedHost::RestoreRequest* request = nullptr)
    {
        host->beginEditing();
        if (request != nullptr)
            EXPECT_TRUE (host->restoreArchive (archive, *request));
        else
            EXPECT_TRUE (host->restoreArchive (archive));
        // Has to happen before the cycle ends. As this also empties the controller's lists, the
        // end of the cycle finds nothing staged to work on, and one restore cannot colour the
        // next.
        auto staged = takeStaged();
        host->endEditing();
        return staged;
    }

    Staged restore (const Archive& archive, const SimulatedHost::RestoreRequest& request)
    {
        // Taking a reference lets callers write the request inline. The temporary lives until the
        // call has returned, so passing on its address is fine.
        return restore (archive, &request);
    }

    /** Moves the staged state out of the controller. */
    Staged takeStaged()
    {
        auto& c = controller();
        // The two containers are moved, while the tree is a handle: copying it shares the same
        // data, which stays alive after the controller's handle is reset below.
        Staged staged { std::move (c.restoredClips), c.restoredTrackTree, std::move (c.restoredModificationIds) };
        // A moved-from container is valid, but its contents are unspecified, so the lists are
        // cleared explicitly before the next restore adds to them.
        c.restoredClips.clear();
        c.restoredTrackTree = {};
        c.restoredModificationIds.clear();
        return staged;
    }

    /** The document of the fixture archives: "mod-A" and "mod-B". */
    void addFixtureAudio()
    {
        host->edit ([&] {
            addAudio ("mod-A");
            addAudio ("mod-B");
        });
    }
};

//==============================================================================
// Storing

TEST_F (DocumentArchive, StoresAnEmptyDocumentWithAndWithoutDocumentData)
{
    // The layout of an empty document is the version 8 as int32, optionally an int32 1 with the
    // tree as text, and an int64 count of modifications. Without document data the flag is left
    // out altogether and not written as 0, so the archive is only the version and the count,
    // twelve bytes.
    for (const bool documentData : { true, false })
    {
        SCOPED_TRACE (documentData);
        LittleEndianBytes expected;
        expected.i32 (8);
        if (documentData)
            expected.i32 (1).str (model().getState().toXmlString().toStdString());
        expected.i64 (0);

        // The progress values pile up over several stores; without this the second pass would also
        // see the 1.0 of the first.
        host->getArchives().clearProgress();
        const auto stored = host->storeArchive (SimulatedHost::StoreRequest { documentData, {} });
        EXPECT_TRUE (stored.succeeded);
        EXPECT_EQ (stored.archive.data, expected.block());
        EXPECT_EQ (host->getArchives().getArchivingProgress(), std::vector<float> { 1.0f });

        const auto staged = restore (stored.archive);
        EXPECT_TRUE (staged.clips.empty());
        EXPECT_TRUE (staged.modificationIds.empty());
        // Reading the archive back shows that a missing section leads to no tree at all, and not
        // to an empty one.
        EXPECT_EQ (staged.trackTree.isValid(), documentData);
    }
}

TEST_F (DocumentArchive, StoresAModificationWithoutAnalysedRegionsAsItsIdsAndNoClips)
{
    arakit::AudioModification* modification = nullptr;
    host->edit ([&] {
        modification = addAudio ("mod-A");
        addRegion (modification, addTrack ("Kick"), 1.0);
    });

    const auto stored = host->storeArchive (SimulatedHost::StoreRequest { false, { modification } });
    EXPECT_TRUE (stored.succeeded);
    // The region exists but has no results, so the clip count is 0 while the modification is still
    // listed. The text mod-A appears twice because addAudio gives both stored IDs the same value.
    EXPECT_EQ (stored.archive.data, LittleEndianBytes().i32 (8).i64 (1).str ("mod-A").str ("mod-A").i32 (0).block());
    // One value is reported for the single modification, 0 of 1, and then the final 1.0. An empty
    // document reports only the last.
    EXPECT_EQ (host->getArchives().getArchivingProgress(), (std::vector<float> { 0.0f, 1.0f }));
}

TEST_F (DocumentArchive, StoresEachAnalysedClipWithItsNamesIdentityAndResultBlock)
{
    arakit::AudioModification* modification = nullptr;
    arakit::RegionSequence *kick = nullptr, *unnamed = nullptr;
    arakit::PlaybackRegion *verse = nullptr, *chorus = nullptr, *silent = nullptr;
    host->edit ([&] {
        modification = addAudio ("mod-A");
        kick = addTrack ("Kick", std::nullopt, 3);
        // A bar separates track and clip in combined names, so a track called just "|" has no
        // usable host name left. It is here to exercise the fallback name.
        unnamed = addTrack ("|", std::nullopt, 5);
        verse = addRegion (modification, kick, 1.0);
        // This region is never analysed. It must neither be written nor counted, so the clip count
        // below is 2 and not 3.
        silent = addRegion (modification, kick, 2.0);
        chorus = addRegion (modification, unnamed, 4.5);
    });
    const auto verseResults = analyse (verse);
    const auto chorusResults = analyse (chorus);

    LittleEndianBytes expected;
    expected.i32 (8).i64 (1).str ("mod-A").str ("mod-A").i32 (2);
    // A clip is four strings and its result block: a fixed name, the archive ID, the track name
    // and the track identity. The reader has no lengths to go by, so the order must match exactly.
    expected.str ("no name").str (controller().GetPlaybackRegionArchiveID (verse).toStdString()).str ("Kick");
    expected.str ("ara-track:" + identityOf (kick).toStdString()).append (blockOf (*verseResults));
    // A track whose host name leaves nothing is stored under its own unique name.
    expected.str ("no name").str (controller().GetPlaybackRegionArchiveID (chorus).toStdString());
    expected.str (lyrax::ara::TrackName (unnamed).toStdString());
    expected.str ("ara-track:" + identityOf (unnamed).toStdString()).append (blockOf (*chorusResults));

    const auto stored = host->storeArchive (SimulatedHost::StoreRequest { false, { modification } });
    ASSERT_TRUE (stored.succeeded);
    EXPECT_EQ (stored.archive.data, expected.block());

    // The clips just stored are remembered under the references the archive gives them.
    const auto& cached = controller().cachedRegionReferences;
    ASSERT_EQ (cached.size(), 2u);
    EXPECT_EQ (cached.at (verse).archiveId, controller().GetPlaybackRegionArchiveID (verse));
    EXPECT_EQ (cached.at (verse).trackIdentity, "ara-track:" + identityOf (kick));
    EXPECT_EQ (cached.at (chorus).trackIdentity, "ara-track:" + identityOf (unnamed));
    // The unanalysed region was not written, so there is no reference in the archive that could be
    // remembered for it.
    EXPECT_EQ (cached.count (silent), 0u);
}

TEST_F (DocumentArchive, AnnotatesTheTrackTreeWithTheHostTracksAndRegions)
{
    arakit::AudioModification *modA = nullptr, *modB = nullptr;
    arakit::RegionSequence* kick = nullptr;
    arakit::PlaybackRegion *analysed = nullptr, *plain = nullptr, *other = nullptr, *later = nullptr;
    host->edit ([&] {
        modA = addAudio ("mod-A");
        modB = addAudio ("mod-B");
        kick = addTrack ("Kick", std::nullopt, 7);
        analysed = addRegion (modA, kick, 1.0);
        plain = addRegion (modA, kick, 2.0);
        other = addRegion (modB, kick, 3.0);
    });
    analyse (analysed);
    analyse (other);
    ASSERT_TRUE (host->storeArchive().succeeded); // a complete store caches every analysed clip
    // Added after the complete store and belonging to the modification left out below, this region
    // never gets a reference although it has results. It is the case of an analysed region the
    // archive cannot point to.
    host->edit ([&] { later = addRegion (modB, kick, 5.0); });
    analyse (later);

    // A partial store: the regions of the modification left out carry the references of
    // the complete store, when they have one.
    const auto stored = host->storeArchive (SimulatedHost::StoreRequest { true, { modA } });
    ASSERT_TRUE (stored.succeeded);

    // The stream reads straight from the archive's memory because copying is off, so the stored
    // archive must outlive it.
    juce::MemoryInputStream input (stored.archive.data, false);
    EXPECT_EQ (input.readInt(), 8);
    EXPECT_EQ (input.readInt(), 1);
    // Version and flag have been consumed by the two reads before, which leaves the stream at the
    // first character of the XML.
    const auto tree = juce::ValueTree::fromXml (input.readString());
    ASSERT_TRUE (tree.hasType ("PitchViewer"));

    // Children of the tree stand in the order of the model's groups, so the group's index finds
    // the track even if the model holds other groups.
    const auto track = tree.getChild (model().GetIndexOfGroup ("Kick"));
    EXPECT_EQ (track.getProperty ("araTrackName").toString(), "Kick");
    EXPECT_EQ (track.getProperty ("araTrackIdentity").toString(), identityOf (kick));
    EXPECT_EQ (track.getProperty ("araTrackOrder").toString(), "7");

    const auto regions = track.getChildWithName ("araTrackRegions");
    // All four regions are listed, also those of the modification that was left out and the one
    // without results; they differ only in whether they carry cached references.
    ASSERT_EQ (regions.getNumChildren(), 4);
    const auto expectEntry = [&] (int index, const arakit::PlaybackRegion* region, const juce::String& cachedId) {
        SCOPED_TRACE (index);
        const auto entry = regions.getChild (index);
        EXPECT_TRUE (entry.hasType ("region"));
        EXPECT_EQ (entry.getProperty ("id").toString(), controller().GetPlaybackRegionArchiveID (region));
        EXPECT_EQ (entry.getProperty ("modification").toString(), region->getAudioModification().getPersistentID());
        EXPECT_EQ (entry.getProperty ("cachedId").toString(), cachedId);
        EXPECT_EQ (entry.getProperty ("cachedTrack").toString(), cachedId.isEmpty() ? "" : "ara-track:" + identityOf (kick));
        // A missing property also reads as empty text, so the comparison above cannot tell the two
        // apart. This one demands that a region without a reference has no such property at all.
        EXPECT_EQ (entry.hasProperty ("cachedId"), cachedId.isNotEmpty());
    };
    expectEntry (0, analysed, controller().GetPlaybackRegionArchiveID (analysed));
    expectEntry (1, plain, {});
    expectEntry (2, other, controller().GetPlaybackRegionArchiveID (other));
    expectEntry (3, later, {});
}

TEST_F (DocumentArchive, ARefusedWriteFailsTheStoreAndKeepsTheCachedReferences)
{
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] { region = addRegion (addAudio ("mod-A"), addTrack ("Kick"), 1.0); });
    analyse (region);
    const auto size = static_cast<juce::int64> (host->storeArchive().archive.data.getSize());
    // The successful store has filled the cache. Emptying it means that anything found there later
    // must have come from a store that failed.
    controller().cachedRegionReferences.clear();

    // With a single analysed clip, its result block is the last thing in the archive. Total size
    // minus block size therefore gives the offset at which the block begins.
    const auto blockStart = size - static_cast<juce::int64> (blockOf (*controller().getResultsForPlaybackRegion (region)).getSize());
    // Refusing from every offset in turn makes each write in the archive fail once, from the
    // version number to the last byte of the block.
    for (juce::int64 refuseFrom = 0; refuseFrom < size; ++refuseFrom)
    {
        SCOPED_TRACE (refuseFrom);
        ScopedLogCapture log;
        host->getArchives().clearProgress();
        const auto stored = host->storeArchive (std::nullopt, arakit::host::ArchiveFaults { refuseFrom });
        EXPECT_FALSE (stored.succeeded);
        EXPECT_TRUE (controller().cachedRegionReferences.empty());
        // A failed store must still report completion, or a host showing a progress bar would wait
        // for an end that does not come.
        EXPECT_EQ (host->getArchives().getArchivingProgress().back(), 1.0f);
        // Only a result block that cannot be written is logged.
        EXPECT_EQ (log.lines(), refuseFrom >= blockStart ? juce::StringArray ("ERROR Writing ARA to persist data!")
                                                         : juce::StringArray());
    }
    // The last byte has the offset size - 1, so a limit equal to the size refuses nothing. The
    // store succeeds and only now fills the cache, which shows that the failures above came from
    // the limit.
    EXPECT_TRUE (host->storeArchive (std::nullopt, arakit::host::ArchiveFaults { size }).succeeded);
    EXPECT_EQ (controller().cachedRegionReferences.size(), 1u);
}

TEST_F (DocumentArchive, ARegionForgetsItsReferenceWhenAStoreFindsItWithoutResultsOrTheHostRemovesIt)
{
    arakit::PlaybackRegion *plain = nullptr, *analysed = nullptr;
    host->edit ([&] {
        auto* audio = addAudio ("mod-A");
        auto* kick = addTrack ("Kick");
        plain = addRegion (audio, kick, 1.0);
        analysed = addRegion (audio, kick, 2.0);
    });
    analyse (analysed);
    // Plants a reference on a region that has no results, as if it had been analysed in an earlier
    // session. The next store must drop it, or a later archive would point to a clip that is no
    // longer stored.
    controller().RememberCachedRegionReference (plain, "mod-A~9.00", "ara-track:old");

    ASSERT_TRUE (host->storeArchive().succeeded);
    EXPECT_EQ (controller().cachedRegionReferences.count (plain), 0u);
    EXPECT_EQ (controller().cachedRegionReferences.count (analysed), 1u);

    // The cache is keyed by region pointer. An entry left behind after removal would dangle and
    // could be mistaken for a new region at the same address.
    host->edit ([&] { host->removePlaybackRegion (analysed); });
    EXPECT_TRUE (controller().cachedRegionReferences.empty());
}

//==============================================================================
// Restoring

TEST_F (DocumentArchive, RestoresTheFixturesOfEveryVersion)
{
    addFixtureAudio();
    const std::string kickIdentity = "ara-track:0123456789abcdef0123456789abcdef";
    const std::string kitIdentity = "ara-track:fedcba9876543210fedcba9876543210";

    struct Case
    {
        juce::String file;
        int version;
        bool restoreDocumentData;
        bool treeStaged;
    };
    std::vector<Case> cases;
    for (int version = 1; version <= 8; ++version)
        for (const bool restoreDocumentData : { true, false })
        {
            const auto name = "archive-v" + juce::String (version) + ".bin";
            // Versions 3 and 4 always hold the tree, and it is read whatever the host asks.
            const bool flagged = version >= 5;
            // Works out whether a tree is expected: versions 1 and 2 have none, 3 and 4 stage it
            // regardless, and from 5 on the host's request decides. So version 4 without document
            // data still gives a tree, while version 6 without it gives none.
            cases.push_back ({ name, version, restoreDocumentData, version >= 3 && (! flagged || restoreDocumentData) });
            // From version 5 on there is a second file stored without document data; it can never
            // give a tree, whatever is asked. Together this makes 24 cases: 16 for the plain files
            // and 8 for these.
            if (flagged)
                cases.push_back ({ "archive-v" + juce::String (version) + "-no-document.bin", version, restoreDocumentData, false });
        }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file + (c.restoreDocumentData ? " with" : " without") + " document data");
        ScopedLogCapture log;
        const auto staged = restore (fixture (c.file), SimulatedHost::RestoreRequest {
                                                           c.restoreDocumentData, { { "mod-A", "mod-A" }, { "mod-B", "mod-B" } } });
        EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");

        // An assertion rather than an expectation, because the lines below index the first two
        // clips.
        ASSERT_EQ (staged.clipIds(), (std::vector<std::string> { "mod-A~1.00", "mod-A~4.50~lyrax-clip:1:2" }));
        EXPECT_EQ (staged.clips[0].trackName, "Kick");
        EXPECT_EQ (staged.clips[1].trackName, "KitA");
        // Archives before version 8 hold no track identity, so the track name stands in for it.
        // Code that matches clips to tracks must therefore accept both forms, and the prefix tells
        // them apart.
        EXPECT_EQ (staged.clips[0].trackIdentity, c.version >= 8 ? juce::String (kickIdentity) : "Kick");
        EXPECT_EQ (staged.clips[1].trackIdentity, c.version >= 8 ? juce::String (kitIdentity) : "KitA");
        for (const auto& clip : staged.clips)
        {
            ASSERT_NE (clip.results, nullptr);
            EXPECT_EQ (clip.results->notes->size(), 3u);
            // The mark for drum results comes with version 6. Older results are read as not being
            // drums, even though the notes are the same three.
            EXPECT_EQ (clip.results->isDrumResult, c.version >= 6);
        }
        EXPECT_EQ (staged.modificationIds, (std::map<juce::String, juce::String> { { "mod-A", "mod-A" }, { "mod-B", "mod-B" } }));
        EXPECT_EQ (staged.trackTree.isValid(), c.treeStaged);
        EXPECT_EQ (staged.trackTree.getNumChildren(), c.treeStaged ? 2 : 0);
    }
}

TEST_F (DocumentArchive, RestoresUnderTheModificationIdsTheHostMapsTo)
{
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] { region = addRegion (addAudio ("A1"), addTrack ("Kick"), 12.5); });
    analyse (region);
    const auto archive = host->storeArchive().archive;

    // The host reopens the project with new IDs for its objects.
    host = std::make_unique<SimulatedHost> (createARAFactory());
    host->edit ([&] { addRegion (addAudio ("B7"), addTrack ("Kick"), 12.5); });
    const auto staged = restore (archive, SimulatedHost::RestoreRequest { true, { { "A1", "B7" } } });

    // Only the modification part is exchanged: A1~12.50 becomes B7~12.50, and the start time is
    // kept.
    EXPECT_EQ (staged.clipIds(), std::vector<std::string> { "B7~12.50" });
    EXPECT_EQ (staged.modificationIds, (std::map<juce::String, juce::String> { { "A1", "B7" } }));
    const auto entry = staged.trackTree.getChild (0).getChildWithName ("araTrackRegions").getChild (0);
    // The tree holds modification IDs too, in three properties of a region entry. If one of them
    // kept A1, the entry could no longer be matched with the region it describes.
    EXPECT_EQ (entry.getProperty ("id").toString(), "B7~12.50");
    EXPECT_EQ (entry.getProperty ("cachedId").toString(), "B7~12.50");
    EXPECT_EQ (entry.getProperty ("modification").toString(), "B7");
}

TEST_F (DocumentArchive, DropsClipsOfUnmappedModificationsAndOfOtherModifications)
{
    host->edit ([&] { addAudio ("mod-A"); });
    const auto block = blockOf (*makeDrumResults (kThreeHits));
    // Announces two modifications, of which the document knows only mod-A. The bytes are complete
    // and well formed, so anything missing afterwards was dropped by choice and not because
    // reading failed.
    auto bytes = LittleEndianBytes().i32 (8).i64 (2);
    bytes.str ("mod-A").str ("src").i32 (2);
    bytes.str ("r").str ("mod-A~1.00").str ("Kick").str ("ara-track:k").append (block);
    bytes.str ("r").str ("mod-Z~3.00").str ("Kick").str ("ara-track:k").append (block); // not of mod-A
    bytes.str ("gone").str ("src").i32 (1);
    bytes.str ("r").str ("gone~2.00").str ("Kick").str ("ara-track:k").append (block);

    ScopedLogCapture log;
    const auto staged = restore (archiveOf (bytes.block()));
    EXPECT_EQ (staged.clipIds(), std::vector<std::string> { "mod-A~1.00" });
    EXPECT_EQ (staged.modificationIds, (std::map<juce::String, juce::String> { { "mod-A", "mod-A" } }));
    // Leaving out clips that do not belong here is normal when a host restores part of a project,
    // so it must not be logged as an incomplete archive.
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (DocumentArchive, FindsTheDocumentSectionByItsBytes)
{
    addFixtureAudio();
    // An XML text with declaration and CRLF line ends, and the smallest possible track tree behind
    // it.
    const auto xml = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PitchViewer/>\r\n");
    const auto block = blockOf (*makeDrumResults (kThreeHits));

    struct Case
    {
        const char* what;
        LittleEndianBytes bytes;
        bool treeStaged;
        size_t clips;
    };
    const std::vector<Case> cases {
        { "section", LittleEndianBytes().i32 (8).i32 (1).str (xml.toStdString()).i64 (0), true, 0 },
        // Without a section, an int64 count of 1 begins with the bytes of an int32 1.
        { "no section, one modification",
          LittleEndianBytes().i32 (8).i64 (1).str ("mod-A").str ("s").i32 (1).str ("r").str ("mod-A~1.00").str ("K").str ("i").append (block),
          false, 1 },
        { "version 5 section", LittleEndianBytes().i32 (5).i32 (1).str (xml.toStdString()).i64 (0), true, 0 },
        // Versions 3 and 4 hold the text without a flag.
        { "version 3", LittleEndianBytes().i32 (3).str (xml.toStdString()).i64 (0), true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // With the request switched off the section must still be stepped over. The clip count
        // stays the same in both rounds, which shows that the reader goes on at the right byte.
        for (const bool documentData : { true, false })
        {
            ScopedLogCapture log;
            const auto staged = restore (archiveOf (c.bytes.block()), SimulatedHost::RestoreRequest { documentData, { { "mod-A", "mod-A" } } });
            EXPECT_TRUE (log.lines().isEmpty());
            const bool versionWithoutFlag = juce::String (c.what) == "version 3";
            EXPECT_EQ (staged.trackTree.isValid(), c.treeStaged && (documentData || versionWithoutFlag));
            EXPECT_EQ (staged.clips.size(), c.clips);
        }
    }
}

TEST_F (DocumentArchive, RefusesTrackTreesThatTheParserShouldNotSee)
{
    // The root counts as the first level, so the loops add depth - 1 elements: nested (32) has the
    // root and 31 inner elements and is just allowed.
    const auto nested = [] (int depth) {
        juce::String xml ("<PitchViewer>");
        for (int i = 1; i < depth; ++i)
            xml << "<a x=\"1\">";
        for (int i = 1; i < depth; ++i)
            xml << "</a>";
        return xml + "</PitchViewer>";
    };
    struct Case
    {
        juce::String xml;
        juce::String log; // empty: the tree is staged
    };
    // The accepted cases come with refused neighbours. Escaped angle brackets and single quotes
    // inside attributes are fine, whereas comments, loose text, a broken attribute and unclosed
    // elements are not in the form the checker expects.
    const std::vector<Case> cases {
        { nested (32), {} },
        { "<?xml version=\"1.0\"?>\r\n<PitchViewer a=\"&lt;b&gt;\" b='2'>\r\n  <PitchGroup/>\r\n</PitchViewer>\r\n", {} },
        { nested (33), "The track tree of the ARA archive is not read: its elements are nested more than 32 levels deep." },
        { "<!DOCTYPE PitchViewer [<!ENTITY a \"aaaa\">]><PitchViewer x=\"&a;\"/>",
          "The track tree of the ARA archive is not read: it declares a document type." },
        { "<Other/>", "The track tree of the ARA archive is not read: its root element is not a track tree." },
        // Entities in character data can hold markup; the parser would read it.
        { "<PitchViewer>&<a><a><a>;</PitchViewer>",
          "The track tree of the ARA archive is not read: it is not in the form of a track tree." },
        { "<PitchViewer><!-- x --></PitchViewer>",
          "The track tree of the ARA archive is not read: it is not in the form of a track tree." },
        { "<PitchViewer><a \"><b></b></PitchViewer>",
          "The track tree of the ARA archive is not read: it is not in the form of a track tree." },
        { "<PitchViewer><a>", "The track tree of the ARA archive is not read: it is not in the form of a track tree." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        ScopedLogCapture log;
        // Everything around the tree is intact, so the single log line must be the reason for
        // refusing the tree. No message about an incomplete archive may follow, because the rest
        // is still read.
        const auto staged = restore (archiveOf (LittleEndianBytes().i32 (8).i32 (1).str (c.xml.toStdString()).i64 (0).block()));
        EXPECT_EQ (staged.trackTree.isValid(), c.log.isEmpty());
        EXPECT_EQ (log.lines(), c.log.isEmpty() ? juce::StringArray() : juce::StringArray (c.log));
    }
}

TEST_F (DocumentArchive, RefusesCountsAndVersionsItCannotTrustAndKeepsWhatItRead)
{
    addFixtureAudio();
    const auto block = blockOf (*makeDrumResults (kThreeHits));
    const auto oneClip = [&] (LittleEndianBytes bytes) {
        // The builder is taken by value, so each case extends a copy and the cases stay
        // independent of one another.
        return bytes.str ("r").str ("mod-A~1.00").str ("K").str ("i").append (block);
    };

    struct Case
    {
        const char* what;
        LittleEndianBytes bytes;
        size_t clips;
    };
    const std::vector<Case> cases {
        { "an empty archive", LittleEndianBytes(), 0 },
        { "version 0", LittleEndianBytes().i32 (0).i64 (0), 0 },
        { "a negative version", LittleEndianBytes().i32 (-3).i64 (0), 0 },
        { "a negative modification count", LittleEndianBytes().i32 (8).i64 (-1), 0 },
        { "more modifications than bytes", LittleEndianBytes().i32 (8).i64 (1ll << 40).str ("mod-A").str ("s").i32 (0), 0 },
        { "a negative clip count", LittleEndianBytes().i32 (8).i64 (1).str ("mod-A").str ("s").i32 (-1), 0 },
        { "more clips than bytes", oneClip (LittleEndianBytes().i32 (8).i64 (1).str ("mod-A").str ("s").i32 (1 << 30)), 0 },
        { "a second modification cut short",
          oneClip (LittleEndianBytes().i32 (8).i64 (2).str ("mod-A").str ("s").i32 (1)).str ("mod-B").str ("s").i32 (1).str ("r"), 1 },
        { "a clip ID that is not UTF-8",
          oneClip (LittleEndianBytes().i32 (8).i64 (1).str ("mod-A").str ("s").i32 (2)).str ("r").str ("mod-A~2.00\xe2\x82").str ("K").str ("i").append (block),
          1 },
        { "a damaged second block",
          oneClip (LittleEndianBytes().i32 (8).i64 (1).str ("mod-A").str ("s").i32 (2)).str ("r").str ("mod-A~2.00").str ("K").str ("i").i32 (1).str ("note").i32 (-1).i32 (1).append (block),
          1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedLogCapture log;
        const auto staged = restore (archiveOf (c.bytes.block()));
        EXPECT_EQ (staged.clips.size(), c.clips);
        // Asking for an element of an empty list is avoided, so a missing message shows up as an
        // empty text in the failure output.
        EXPECT_EQ (log.lines().size() > 0 ? log.lines()[log.lines().size() - 1] : juce::String(), incomplete);
        // Even a refused archive has to end with full progress; the host is waiting for it.
        EXPECT_EQ (host->getArchives().getUnarchivingProgress().back(), 1.0f);
    }
}

TEST_F (DocumentArchive, ACutOrDamagedArchiveNeverCrashesAndStagesAPrefix)
{
    addFixtureAudio();
    const auto whole = fixture ("archive-v8.bin");
    // The clips of the undamaged archive are the measure for all that follows, and there must be
    // two, or the prefix checks would prove little.
    const auto complete = restore (whole).clipIds();
    ASSERT_EQ (complete.size(), 2u);

    ScopedLogCapture log;
    // All the restores share one editing cycle. This works because takeStaged empties the
    // controller after each of them, so clips do not add up from one round to the next.
    host->beginEditing();
    for (size_t cut = 0; cut < whole.data.getSize(); ++cut)
    {
        // The restore reports success even for a cut archive: what could be read is kept, and the
        // loss is made known through the log instead.
        EXPECT_TRUE (host->restoreArchive (whole.truncatedTo (cut)));
        const auto staged = takeStaged().clipIds();
        // Has to stop the test on failure, since the comparison below takes only the start of the
        // complete list and would read past its end if more clips had been staged.
        ASSERT_LE (staged.size(), complete.size()) << cut;
        EXPECT_TRUE (std::equal (staged.begin(), staged.end(), complete.begin())) << cut;
        EXPECT_EQ (log.lines().size() > 0 ? log.lines()[log.lines().size() - 1] : juce::String(), incomplete) << cut;
    }

    for (size_t at = 0; at < whole.data.getSize(); ++at)
        for (const juce::uint8 mask : { 0xff, 0x80, 0x01 })
        {
            auto damaged = whole;
            static_cast<juce::uint8*> (damaged.data.getData())[at] ^= mask;
            EXPECT_TRUE (host->restoreArchive (damaged));
            // Only an upper limit can be expected here. A flipped bit inside a note or a name may
            // go unnoticed, while one in a count or an ID can cost clips, but none may be added.
            EXPECT_LE (takeStaged().clips.size(), complete.size());
        }
    host->endEditing();
}

// Inputs the fuzzer found, each with a leading byte that picked the restore filter.
TEST_F (DocumentArchive, RestoresTheDamagedArchivesFoundByFuzzing)
{
    addFixtureAudio();
    const auto files =
        lyrax::test::testDataFolder().getChildFile ("damaged/ara_archive_restore").findChildFiles (juce::File::findFiles, false, "*.bin");
    // Without this, a missing or empty folder would let the test pass without restoring anything.
    ASSERT_FALSE (files.isEmpty());
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ScopedLogCapture log;
        // Skips the leading byte and restores the rest without a request. A file needs at least
        // that one byte, or the size would wrap around to a huge value. What gets staged is not
        // checked, only that the restore comes back and reports success.
        restore (archiveOf (juce::MemoryBlock (static_cast<const char*> (data.getData()) + 1, data.getSize() - 1)));
    }
}
