/*
 * Checks how clip IDs are built, shortened, archived and looked up. An ID is the persistent ID of
 * the audio, a tilde and the start time, sometimes followed by a selector behind "~lyrax-clip:";
 * without the selector it is the legacy ID, which several regions can share. The plain tests call
 * UIDManager's static functions with tables of strings. The fixture tests build a document inside
 * host->edit() and then query the controller, its uidManager or the model.
 */
#include "ara/UIDManager.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/model/support/DrumResultsFixture.h"

#include <gtest/gtest.h>

#include <limits>

using lyrax::test::AraDocumentFixture;

// Three selector forms are valid: index:count, u:index:count and r:number. Only the form and the
// size of the numbers matter here, not whether the index is below the count: 2147483647:2147483647
// is still dropped. Index and count end at the largest 32-bit value, the number after r at the
// largest 64-bit one. 4294967297 is 2^32 + 1 and would pass as 1 if it wrapped. An invalid
// selector stays part of the ID.
TEST (UIDManager, TheLegacyIdDropsOnlyAValidTrailingSelector)
{
    struct Case
    {
        const char* id;
        const char* legacyId;
    };
    const Case cases[] = {
        { "m1~12.50", "m1~12.50" },
        { "m1~12.50~lyrax-clip:1:2", "m1~12.50" },
        { "m1~12.50~lyrax-clip:u:0:1", "m1~12.50" },
        { "m1~12.50~lyrax-clip:r:4", "m1~12.50" },
        { "m1~12.50~lyrax-clip:007:10", "m1~12.50" },
        { "m1~12.50~lyrax-clip:x:1", "m1~12.50~lyrax-clip:x:1" },
        { "m1~12.50~lyrax-clip:1", "m1~12.50~lyrax-clip:1" },
        { "m1~12.50~lyrax-clip:u:1:", "m1~12.50~lyrax-clip:u:1:" },
        { "m1~12.50~lyrax-clip::1", "m1~12.50~lyrax-clip::1" },
        { "m1~12.50~lyrax-clip:1:2:3", "m1~12.50~lyrax-clip:1:2:3" },
        { "m1~12.50~lyrax-clip:+1:2", "m1~12.50~lyrax-clip:+1:2" },
        { "m1~12.50~lyrax-clip:1:2~lyrax-clip:x", "m1~12.50~lyrax-clip:1:2~lyrax-clip:x" }, // only the last marker counts
        { "a~lyrax-clip:1~3.00~lyrax-clip:0:2", "a~lyrax-clip:1~3.00" },                    // a marker inside the persistent ID
        { "~lyrax-clip:", "~lyrax-clip:" },
        { "short", "short" },
        // Digits that overflow their number make the selector invalid instead of wrapping.
        { "m1~1.00~lyrax-clip:2147483647:2147483647", "m1~1.00" },
        { "m1~1.00~lyrax-clip:2147483648:2", "m1~1.00~lyrax-clip:2147483648:2" },
        { "m1~1.00~lyrax-clip:u:0:4294967297", "m1~1.00~lyrax-clip:u:0:4294967297" },
        { "m1~1.00~lyrax-clip:r:9223372036854775807", "m1~1.00" },
        { "m1~1.00~lyrax-clip:r:9223372036854775808", "m1~1.00~lyrax-clip:r:9223372036854775808" },
        { "m1~1.00~lyrax-clip:r:99999999999999999999999", "m1~1.00~lyrax-clip:r:99999999999999999999999" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UIDManager::LegacyId (c.id), c.legacyId) << c.id;
}

TEST (UIDManager, TheArchiveSelectorGivesIndexAndCountWithinRange)
{
    struct Case
    {
        const char* id;
        bool valid;
        int index, count; // -1: not written
        int unnamed;      // -1: not written
    };
    // An index has to be below its count, so 3:3 is refused, but its numbers are written all the
    // same. A caller must therefore go by the return value and not by the numbers. The r form and
    // numbers that overflow write nothing.
    const Case cases[] = {
        { "m1~12.50~lyrax-clip:1:2", true, 1, 2, 0 },
        { "m1~12.50~lyrax-clip:u:0:1", true, 0, 1, 1 },
        { "m1~12.50~lyrax-clip:3:3", false, 3, 3, 0 },
        { "m1~12.50~lyrax-clip:r:4", false, -1, -1, -1 },
        { "m1~12.50", false, -1, -1, -1 },
        { "m1~12.50~lyrax-clip:2147483648:2", false, -1, -1, -1 },
    };
    for (const auto& c : cases)
    {
        // No case expects -1 as a real value, so a -1 left after the call means that nothing was
        // written.
        int index = -1, count = -1;
        bool unnamed = false;
        bool* unnamedWritten = &unnamed;
        int unnamedSeen = -1;
        const bool valid = UIDManager::ArchiveSelector (c.id, index, count, unnamedWritten);
        // A bool has no spare value for "not written", so the index tells whether the call got as
        // far as writing.
        if (index != -1)
            unnamedSeen = unnamed ? 1 : 0;
        EXPECT_EQ (valid, c.valid) << c.id;
        EXPECT_EQ (index, c.index) << c.id;
        EXPECT_EQ (count, c.count) << c.id;
        EXPECT_EQ (unnamedSeen, c.unnamed) << c.id;
    }
}

TEST (UIDManager, StartTimesAreWrittenWithTwoDecimals)
{
    struct Case
    {
        double start;
        const char* id;
    };
    // Rounding to two decimals lets different starts share one ID: 12.5 and 12.501 both give
    // ~12.50, and 3.999 becomes ~4.00. Large values are written out without an exponent.
    const Case cases[] = {
        { 12.5, "~12.50" },
        { -1.25, "~-1.25" },
        { 0.0, "~0.00" },
        { 12.501, "~12.50" },
        { 3.999, "~4.00" },
        { 1.0e6, "~1000000.00" },
    };
    // Without a region there is no persistent ID, so the result begins with the tilde.
    for (const auto& c : cases)
        EXPECT_EQ (UIDManager::CreateUniqueIdForPlaybackRegion (nullptr, c.start), c.id) << c.start;

    EXPECT_EQ (UIDManager::CreateUniqueIdForPlaybackRegion (nullptr, std::numeric_limits<double>::quiet_NaN()), "~nan");
}

namespace
{
class ClipIdentityTest : public AraDocumentFixture
{
};
} // namespace

TEST_F (ClipIdentityTest, RegionsSharingALegacyIdAreArchivedByTheirTracksOrder)
{
    arakit::PlaybackRegion *onSecond = nullptr, *onFirst = nullptr, *alone = nullptr, *unnamed = nullptr, *sameTrack = nullptr;
    // The track with order 2 and its region are created first, so the order of creation cannot
    // produce the expected list by chance.
    host->edit ([&] {
        auto* m1 = addAudio ("m1");
        auto* later = addTrack (juce::String ("Later"), std::nullopt, 2);
        auto* earlier = addTrack (juce::String ("Earlier"), std::nullopt, 1);
        onSecond = addRegion (m1, later, 12.5);
        onFirst = addRegion (m1, earlier, 12.5);
        // A start of 12.501 is written as 12.50, so this region shares the legacy ID m1~12.50 with
        // the two above.
        sameTrack = addRegion (m1, earlier, 12.501);
        alone = addRegion (addAudio ("m2"), later, 1.0);
        unnamed = addRegion (addAudio ("m3"), addTrack (std::nullopt), 1.0);
    });

    // The selector 0:9 fits none of the regions, but it is cut off before the lookup. The track
    // with order 1 comes first with its two regions, then the one with order 2.
    EXPECT_EQ (controller().GetOrderedRegionsForLegacyId ("m1~12.50~lyrax-clip:0:9"),
               (UIDManager::RegionList { onFirst, sameTrack, onSecond }));
    // Index and count come from the list above: the first of three regions is 0:3.
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (onFirst), "m1~12.50~lyrax-clip:0:3");
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (sameTrack), "m1~12.50~lyrax-clip:1:3");
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (onSecond), "m1~12.50~lyrax-clip:2:3");
    // A region that has its legacy ID to itself on a named track needs no selector.
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (alone), "m2~1.00");
    // The missing track name calls for the u selector even though this region is the only one with
    // its ID.
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (unnamed), "m3~1.00~lyrax-clip:u:0:1");
}

TEST_F (ClipIdentityTest, TracksOfEqualOrderFollowTheDocument)
{
    arakit::PlaybackRegion *first = nullptr, *second = nullptr;
    host->edit ([&] {
        auto* m1 = addAudio ("m1");
        auto* a = addTrack (juce::String ("A"));
        auto* b = addTrack (juce::String ("B"));
        // The region on B is added first, yet A's region is expected first: with equal track
        // orders, the order of the tracks in the document decides, not that of the regions.
        second = addRegion (m1, b, 1.0);
        first = addRegion (m1, a, 1.0);
    });

    EXPECT_EQ (controller().GetOrderedRegionsForLegacyId ("m1~1.00"), (UIDManager::RegionList { first, second }));
}

TEST_F (ClipIdentityTest, AnIdIsFoundOnItsTrackExactlyThenIgnoringCaseThenAlone)
{
    arakit::PlaybackRegion *derod = nullptr, *other = nullptr;
    host->edit ([&] {
        derod = addRegion (addAudio ("m1"), addTrack (juce::String ("Derod")), 1.0);
        auto* m2 = addAudio ("m2");
        other = addRegion (m2, addTrack (juce::String ("Snares")), 1.0);
        addRegion (m2, addTrack (juce::String ("snares2")), 1.0);
    });
    const auto& ids = controller().uidManager;

    EXPECT_EQ (ids.GetPlaybackRegionForId ("m1~1.00", "Derod", false), derod);
    EXPECT_EQ (ids.GetPlaybackRegionForId ("m1~1.00", "derod", false), derod);
    // The last argument allows the fallback to a region on another track. With false, a track name
    // that does not match finds nothing.
    EXPECT_EQ (ids.GetPlaybackRegionForId ("m1~1.00", "Bass", false), nullptr);
    EXPECT_EQ (ids.GetPlaybackRegionForId ("m1~1.00", "Bass", true), derod) << "the only region of the ID";
    // The match ignores case but takes the whole name, so SNARES finds Snares and not snares2.
    EXPECT_EQ (ids.GetPlaybackRegionForId ("m2~1.00", "SNARES", true), other);
    EXPECT_EQ (ids.GetPlaybackRegionForId ("m2~1.00", "Bass", true), nullptr) << "two regions carry the ID";
    // A matching track does not help when no region carries the ID.
    EXPECT_EQ (ids.GetPlaybackRegionForId ("m9~1.00", "Derod", true), nullptr);
}

TEST_F (ClipIdentityTest, TheManagerKeepsBothDirectionsInStep)
{
    arakit::PlaybackRegion *first = nullptr, *second = nullptr;
    host->edit ([&] {
        auto* m1 = addAudio ("m1");
        auto* kit = addTrack (juce::String ("Kit"));
        first = addRegion (m1, kit, 1.0);
        second = addRegion (m1, kit, 1.0);
    });
    auto& ids = controller().uidManager;

    // Gives first an ID of its own but keeps the legacy ID, so it leaves the exact list of m1~1.00
    // and stays in the legacy one.
    ids.SetId (first, "m1~1.00~lyrax-clip:r:1", "m1~1.00");
    EXPECT_EQ (ids.GetRegionsForId ("m1~1.00"), UIDManager::RegionList { second });
    // The r:7 selector is dropped for the lookup. First now stands behind second, although it was
    // added earlier.
    EXPECT_EQ (ids.GetRegionsForLegacyId ("m1~1.00~lyrax-clip:r:7"), (UIDManager::RegionList { second, first }));

    ids.RemovePlaybackRegion (second);
    ids.RemovePlaybackRegion (second); // nothing the second time
    // Removal has to clear both directions: the lists of regions by ID, and the ID by region,
    // which is then empty.
    EXPECT_TRUE (ids.GetRegionsForId ("m1~1.00").empty());
    EXPECT_EQ (ids.GetRegionsForLegacyId ("m1~1.00"), UIDManager::RegionList { first });
    EXPECT_EQ (ids.GetId (second), "");
    // The counter stands at 1, the number in the r:1 selector set above; asking for r:7 did not
    // move it.
    EXPECT_EQ (ids.restoredIdCounter, 1);
}

TEST_F (ClipIdentityTest, PersistentIdsHoldingTheMarkerStayWhole)
{
    arakit::PlaybackRegion* region = nullptr;
    // The marker sits inside the persistent ID. With the start time appended, the text behind it
    // is 1:2~5.00, which is no valid selector, so nothing may be cut off.
    host->edit ([&] { region = addRegion (addAudio ("odd~lyrax-clip:1:2"), addTrack (juce::String ("Kit")), 5.0); });

    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (region), "odd~lyrax-clip:1:2~5.00");
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (region), "odd~lyrax-clip:1:2~5.00");
}

TEST_F (ClipIdentityTest, FreshResultsGoToTheModelAndRestoredOnesWaitForTheMerge)
{
    host->edit ([&] { addRegion (addAudio ("m1"), addTrack (juce::String ("KitA")), 1.0); });
    auto results = lyrax::test::makeDrumResults (lyrax::test::kThreeHits);

    // The bar separates track and clip in the model's keys, so it is taken out of the track name:
    // Kit|A becomes KitA. The setter takes the clip ID first, while the key starts with the track.
    controller().SetPitchNoteResultsForClip ("m1~1.00", "Kit|A", results, PitchModel::NoteResultsOrigin::Analysed, {});
    EXPECT_EQ (model().GetPitchNoteResultsForClip ("KitA|m1~1.00"), results);

    // Nothing is left of this name without its bars, so the results are filed under "no name".
    controller().SetPitchNoteResultsForClip ("m2~1.00", "||", results, PitchModel::NoteResultsOrigin::Analysed, {});
    EXPECT_NE (model().GetPitchNoteResultsForClip ("no name|m2~1.00"), nullptr);

    // Drops what the fresh results caused, so that the check below sees only calls made by the
    // restored ones.
    recorder.transcript.clear();
    auto restored = lyrax::test::makeDrumResults ({});
    controller().SetPitchNoteResultsForClip ("m1~1.00", "KitA", restored, PitchModel::NoteResultsOrigin::Restored, {});
    // A clip restored without results is kept in the list too, with a null pointer, and its track
    // name is cleaned in the same way.
    controller().SetPitchNoteResultsForClip ("m1~1.00", "Kit|A", nullptr, PitchModel::NoteResultsOrigin::Restored, "ara-track:abc");

    EXPECT_EQ (model().GetPitchNoteResultsForClip ("KitA|m1~1.00"), results) << "restored results wait for the merge";
    EXPECT_TRUE (recorder.transcript.empty());
    ASSERT_EQ (controller().restoredClips.size(), 2u);
    const auto& first = controller().restoredClips[0];
    const auto& second = controller().restoredClips[1];
    EXPECT_EQ (first.clipId, "m1~1.00");
    EXPECT_EQ (first.trackName, "KitA");
    EXPECT_EQ (first.results, restored);
    EXPECT_EQ (first.trackIdentity, "KitA") << "the track name stands in for a missing identity";
    EXPECT_EQ (second.trackName, "KitA");
    EXPECT_EQ (second.results, nullptr);
    EXPECT_EQ (second.trackIdentity, "ara-track:abc");
}
