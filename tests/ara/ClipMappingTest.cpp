/*
 * Plays the host in an ARA session: adds, moves, trims, colours and removes playback regions, then
 * checks how the document controller mirrors them as clips in the model. A clip is addressed by
 * its track name and an ID built from the audio's ID and the region's start. An edit goes in
 * through the simulated host, the controller translates it, and the recorder writes down the
 * model's notifications as text lines. The tests compare IDs, stored results and those lines, so
 * both the outcome and the order of notifications count. Colours are the exception to immediate
 * delivery: they arrive only once the message loop has run.
 */
#include "analysis/SpectrogramGaborator.h"
#include "ara/TrackName.h"
#include "tests/ara/support/AraDocumentFixture.h"
#include "tests/model/support/DrumResultsFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lyrax::test::AraDocumentFixture;
using Lines = std::vector<std::string>;

namespace
{
class ClipMappingTest : public AraDocumentFixture
{
protected:
    void SetUp() override
    {
        host->edit ([&] {
            kit = addTrack (juce::String ("Kit"));
            audio = addAudio ("m1");
        });
        // The track and audio added above may have left lines of their own; clearing them lets a
        // test compare the whole transcript with just its own edits.
        recorder.transcript.clear();
    }

    void update (arakit::PlaybackRegion* region, const std::function<void (arakit::PlaybackRegionProperties&)>& change)
    {
        // The host call takes a full set of properties, so the current ones are read first and
        // only the wanted field is changed. The edit has a cycle of its own, which has ended by
        // the time this returns, so a test can check the outcome on its next line.
        auto properties = propertiesOf (region);
        change (properties);
        host->edit ([&] { host->updatePlaybackRegionProperties (region, properties); });
    }

    arakit::RegionSequence* kit = nullptr;
    arakit::AudioModification* audio = nullptr;
};
} // namespace

TEST_F (ClipMappingTest, ARegionBecomesAClipNamedByItsAudioAndStart)
{
    arakit::PlaybackRegion *first = nullptr, *second = nullptr;
    host->edit ([&] {
        // Starts 12.5 and 12.501 give the same two decimals, so both regions get the ID m1~12.50.
        // The ID therefore stands for a list of regions, kept in the order they were added, and
        // not for a single one.
        first = addRegion (audio, kit, 12.5, 2.0, 0.5);
        second = addRegion (audio, kit, 12.501);
    });

    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (first), "m1~12.50");
    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (second), "m1~12.50");
    EXPECT_EQ (controller().uidManager.GetRegionsForId ("m1~12.50"), (UIDManager::RegionList { first, second }));
    EXPECT_EQ (controller().GetPlaybackRegionCombinedNamed (first), "Kit|m1~12.50");
    // The notification carries the unrounded times: the first clip ends at 12.5 + 2 = 14.5, and
    // the second, with the default length of one second, at 13.501.
    EXPECT_EQ (recorder.linesOf ("onClipAdded"), (Lines { "onClipAdded(Kit, m1~12.50, 12.5, 14.5)", "onClipAdded(Kit, m1~12.50, 12.501, 13.501)" }));
}

TEST_F (ClipMappingTest, ARegionOnATrackTheModelLacksMakesTheTrackFirst)
{
    // Only the model loses the track; the host's region sequence lives on. Adding a region to it
    // must therefore create the group again before the clip has a place to go.
    model().getState().removeAllChildren (nullptr);
    recorder.transcript.clear();

    host->edit ([&] { addRegion (audio, kit, 1.0); });

    EXPECT_EQ (trackNames(), juce::StringArray ("Kit"));
    EXPECT_EQ (recorder.linesOf ("onGroupAdded").size(), 1u);
    EXPECT_EQ (recorder.linesOf ("onClipAdded"), Lines { "onClipAdded(Kit, m1~1.00, 1, 2)" });
}

TEST_F (ClipMappingTest, AMoveRenamesTheClipKeepingItsSelectorResultsAndSpectrogram)
{
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] { region = addRegion (audio, kit, 1.0, 2.0); });
    // The suffix after the second tilde selects one clip among several. The third argument is the
    // legacy ID, the same text without that suffix, and a move has to renew both.
    controller().uidManager.SetId (region, "m1~1.00~lyrax-clip:0:2", "m1~1.00"); // as a restore leaves it
    const auto results = storeResults ("Kit", "m1~1.00~lyrax-clip:0:2");
    const auto spectrogram = storeSpectrogram ("Kit", "m1~1.00~lyrax-clip:0:2");
    recorder.transcript.clear();

    update (region, [] (auto& properties) { properties.startInPlaybackTime = 4.25; });

    const juce::String newId = "m1~4.25~lyrax-clip:0:2";
    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (region), newId);
    EXPECT_EQ (controller().uidManager.GetLegacyId (region), "m1~4.25");
    // Pointer equality is what counts here: the move must hand on the same result and spectrogram
    // objects under the new ID, not copies, because other holders of the pointers would otherwise
    // keep the old times.
    EXPECT_EQ (model().GetPitchNoteResultsForClip ("Kit|" + newId), results);
    EXPECT_EQ (model().GetSpectrogramResultsForClip ("Kit", newId), spectrogram);
    EXPECT_EQ (results->timelineStartSecs, 4.25);
    EXPECT_EQ (results->timelineEndSecs, 6.25);
    EXPECT_EQ (spectrogram->GetStartTime(), 4.25);
    // The order matters to listeners: the new start time is announced under the old ID, which they
    // still know, and only then does the rename follow. The end is 4.25 + 2 = 6.25.
    EXPECT_EQ (recorder.transcript, (Lines { "onClipStartTimeChanged(Kit, m1~1.00~lyrax-clip:0:2, 1, 4.25, 6.25)",
                                             "onClipRenamed(Kit, m1~1.00~lyrax-clip:0:2, m1~4.25~lyrax-clip:0:2)" }));
}

TEST_F (ClipMappingTest, AMoveWithinTheSameHundredthKeepsTheId)
{
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] { region = addRegion (audio, kit, 1.0, 2.0); });
    storeResults ("Kit", "m1~1.00");
    recorder.transcript.clear();

    // 1.004 still prints as 1.00, so the ID stays and no rename may be announced, yet the exact
    // start and the end of 3.004 must reach the listeners.
    update (region, [] (auto& properties) { properties.startInPlaybackTime = 1.004; });

    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (region), "m1~1.00");
    EXPECT_EQ (recorder.transcript, Lines { "onClipStartTimeChanged(Kit, m1~1.00, 1, 1.004, 3.004)" });
}

TEST_F (ClipMappingTest, ALongerRegionMovesOnlyTheEndOfItsResults)
{
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] { region = addRegion (audio, kit, 1.0, 2.0, 0.5); });
    const auto results = storeResults ("Kit", "m1~1.00");
    const auto subsection = std::make_pair (results->audioStartSecs, results->audioEndSecs);

    // Only the length on the timeline changes, from 2 to 3 seconds, so the end moves to 1 + 3 = 4.
    // The section of audio belongs to the modification times, which this edit leaves alone.
    update (region, [] (auto& properties) { properties.durationInPlaybackTime = 3.0; });

    EXPECT_EQ (results->timelineStartSecs, 1.0);
    EXPECT_EQ (results->timelineEndSecs, 4.0);
    EXPECT_EQ (std::make_pair (results->audioStartSecs, results->audioEndSecs), subsection);
}

TEST_F (ClipMappingTest, ATrimRefiltersTheNotesAndIsAlwaysAnnounced)
{
    arakit::PlaybackRegion *analysed = nullptr, *bare = nullptr;
    host->edit ([&] {
        analysed = addRegion (audio, kit, 0.0, 2.3);
        bare = addRegion (addAudio ("m2"), kit, 5.0, 2.0);
    });
    const auto results = storeResults ("Kit", "m1~0.00");
    ASSERT_EQ (lyrax::test::noteStarts (results->notes).size(), 3u);
    recorder.transcript.clear();

    // The window now starts after the first two hits.
    update (analysed, [] (auto& properties) {
        properties.startInModificationTime = 1.0;
        properties.durationInModificationTime = 1.3;
    });
    // This region has no stored results, but listeners must hear of its trim all the same, since a
    // clip without analysis also shows a section of its audio.
    update (bare, [] (auto& properties) { properties.startInModificationTime = 0.25; });

    EXPECT_EQ (results->audioStartSecs, 1.0);
    EXPECT_EQ (results->audioEndSecs, 2.3);
    EXPECT_EQ (lyrax::test::noteStarts (results->notes).size(), 1u);
    // The numbers are the former section start, the new one and the new end, all in audio time:
    // the second clip lies at 5 seconds on the timeline yet reports 0, 0.25 and 0.25 + 2 = 2.25.
    EXPECT_EQ (recorder.transcript, (Lines { "onClipSubsectionStartTimeChanged(Kit, m1~0.00, 0, 1, 2.3)",
                                             "onClipSubsectionStartTimeChanged(Kit, m2~5.00, 0, 0.25, 2.25)" }));
}

TEST_F (ClipMappingTest, RemovingARegionRemovesItsClipUnlessItsResultsEndElsewhere)
{
    arakit::PlaybackRegion *plain = nullptr, *analysed = nullptr, *replaced = nullptr;
    host->edit ([&] {
        plain = addRegion (audio, kit, 0.0);
        analysed = addRegion (audio, kit, 2.0);
        replaced = addRegion (audio, kit, 4.0);
    });
    // The region ends at 2 + 1 = 3, so this end differs by five millionths of a second. That must
    // still count as equal, and the clip goes with its region.
    storeResults ("Kit", "m1~2.00")->timelineEndSecs = 3.0 + 0.5e-5;
    // Here the results end at 7 while the region ends at 5. They are taken to belong to something
    // else at that place, so no removal is announced for this clip.
    storeResults ("Kit", "m1~4.00")->timelineEndSecs = 7.0;
    recorder.transcript.clear();

    host->edit ([&] {
        host->removePlaybackRegion (plain);
        host->removePlaybackRegion (analysed);
        host->removePlaybackRegion (replaced);
    });

    EXPECT_EQ (recorder.linesOf ("onClipRemoved"), (Lines { "onClipRemoved(Kit, m1~0.00)", "onClipRemoved(Kit, m1~2.00)" }));
    // The ID list is emptied for all three regions, including the one whose clip stays; otherwise
    // a lookup would return a region the host has removed.
    for (const auto* id : { "m1~0.00", "m1~2.00", "m1~4.00" })
        EXPECT_TRUE (controller().uidManager.GetRegionsForId (id).empty()) << id;
}

TEST_F (ClipMappingTest, ClipColoursReachTheModelLaterAndNeverTooDark)
{
    arakit::PlaybackRegion *region = nullptr, *onColouredTrack = nullptr;
    host->edit ([&] {
        region = addRegion (audio, kit, 0.0);
        onColouredTrack = addRegion (audio, addTrack (juce::String ("Bass"), arakit::Colour { 0.0f, 0.5f, 1.0f }), 0.0);
    });
    // Both regions have the ID m1~0.00 but lie on different tracks. Results are looked up by track
    // and ID together, so the two do not collide.
    const auto results = storeResults ("Kit", "m1~0.00");
    const auto bassResults = storeResults ("Bass", "m1~0.00");
    // Three of the cases below expect the same colour. Putting this value back after each one
    // keeps a case from passing on what the case before it left behind.
    const auto untouched = results->clipColour;

    struct Case
    {
        std::optional<arakit::Colour> host;
        juce::Colour expected;
    };
    const Case cases[] = {
        { arakit::Colour { 0.5f, 0.5f, 0.5f }, juce::Colour (128, 128, 128) },
        { arakit::Colour { 0.0f, 0.0f, 0.0f }, controller().defaultTrackColour() },
        { arakit::Colour { 0.1f, 0.1f, 0.2f }, controller().defaultTrackColour() }, // brightness 31
        { std::nullopt, controller().defaultTrackColour() },                        // the track has no colour
    };
    for (const auto& c : cases)
    {
        update (region, [&] (auto& properties) { properties.colour = c.host; });
        EXPECT_EQ (results->clipColour, untouched) << "not before the message loop turns";
        lyrax::test::pumpMessages (10);
        EXPECT_EQ (juce::Colour (results->clipColour), c.expected) << c.expected.toDisplayString (false);
        results->clipColour = untouched;
    }

    // Both edits are made before the message loop runs, so two colours are on their way. The later
    // one must win, and with no colour of its own the clip falls back to that of its track: 0.5
    // becomes 128.
    update (onColouredTrack, [] (auto& properties) { properties.colour = arakit::Colour { 1.0f, 1.0f, 1.0f }; });
    update (onColouredTrack, [] (auto& properties) { properties.colour.reset(); });
    lyrax::test::pumpMessages (10);
    EXPECT_EQ (juce::Colour (bassResults->clipColour), juce::Colour (0, 128, 255)) << "back to the track's colour";
}

TEST_F (ClipMappingTest, AColourPostedBeforeTheDocumentClosesIsDropped)
{
    arakit::PlaybackRegion* region = nullptr;
    host->edit ([&] { region = addRegion (audio, kit, 0.0); });
    storeResults ("Kit", "m1~0.00");

    update (region, [] (auto& properties) { properties.colour = arakit::Colour { 1.0f, 1.0f, 1.0f }; });
    // The recorder is detached while the host, and with it the model, can still be reached; the
    // next line takes the host away.
    model().removeListener (&recorder);
    host.reset();

    // No expectation follows: the test passes if the queued call runs without touching the
    // destroyed controller.
    lyrax::test::pumpMessages (20); // the queued hand-over finds the controller gone
}

TEST_F (ClipMappingTest, RegionsWithoutATrackOrWithOddTimesChangeNothingHarmful)
{
    // Hosts may pass on any double. Not-a-number and the infinities have to go through naming,
    // updating and removal without upsetting the regions around them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    arakit::PlaybackRegion *loose = nullptr, *odd = nullptr;
    host->edit ([&] {
        // Without a region sequence there is no track to name the clip after, so the combined name
        // and both IDs are empty instead of half filled.
        loose = addRegion (audio, nullptr, 1.0);
        odd = addRegion (audio, kit, nan, infinity, -infinity);
    });
    EXPECT_EQ (controller().GetPlaybackRegionCombinedNamed (loose), "");
    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (loose), "");
    EXPECT_EQ (controller().GetPlaybackRegionArchiveID (loose), "");

    update (loose, [] (auto& properties) { properties.startInPlaybackTime = 3.0; });
    update (odd, [&] (auto& properties) {
        properties.startInPlaybackTime = infinity;
        properties.startInModificationTime = nan;
    });
    // While loose, the region was moved from 1 to 3. On joining the track it must be named by its
    // present start, m1~3.00, and not by the one it was created with.
    update (loose, [&] (auto& properties) { properties.regionSequence = kit; }); // the region joins a track

    EXPECT_EQ (controller().GetPlaybackRegionUniqueID (loose), "m1~3.00");
    host->edit ([&] {
        host->removePlaybackRegion (odd);
        host->removePlaybackRegion (loose);
    });
    // Two removals show that the region with the odd times had a clip as well, and that the late
    // joiner was entered fully enough to be removed again.
    EXPECT_TRUE (recorder.linesOf ("onClipRemoved").size() == 2u);
}
