/*
 * Checks how the host's transport travels from the blocks a renderer processes to a display that
 * polls for it. Each writer registers a Source with a callback that says whether it renders a
 * given track; writeBlock publishes a position, and readSnapshot picks one Source for the edited
 * track at a time given in milliseconds. The first group uses fixed answers to cover choice,
 * answer caching, silence, interrupted writes and lifetime, and ends with threads racing on one
 * Source. The second group takes the answers from a real renderer bound to a simulated host.
 */
#include "plugin/AraDisplayTransport.h"

#include "platform/arakit/host/SimulatedHost.h"
#include "tests/platform/arakit/ArakitTestDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lyrax
{
// Leaves a Source's counter odd, as a writer interrupted in the middle of a write would.
struct AraDisplayTransportTestAccess
{
    // One step turns the even counter of a finished write odd. A second call would make it even
    // again and look like a finished write.
    static void interruptWrite (AraDisplayTransport::Source& source) { source.sequence.fetch_add (1); }
};
} // namespace lyrax

namespace
{
using lyrax::AraDisplayTransport;
using lyrax::DisplayTransportSnapshot;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// Has to differ from 0, the key that stands for no edited track. The fixed answers ignore the key,
// so the value does not matter otherwise.
constexpr std::uint64_t editedTrack = 0x1234;

juce::Optional<PositionInfo> position (double seconds, bool playing = true, bool looping = false,
                                       std::optional<std::pair<double, double>> loop = std::nullopt)
{
    // Every position starts from a fresh PositionInfo, so the loop points are absent, not zero,
    // unless a loop is passed.
    PositionInfo info;
    info.setTimeInSeconds (seconds);
    info.setIsPlaying (playing);
    info.setIsLooping (looping);
    if (loop.has_value())
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loop->first, loop->second });
    return info;
}

// A callback that gives the same answer for every track: true for one that renders it, false for
// one that renders only other tracks, and nullopt for one that renders nothing at all.
AraDisplayTransport::OwnsTrack answering (std::optional<bool> answer)
{
    return [answer] (std::uint64_t) { return answer; };
}

// Holds a reader token for the whole test, because writeBlock stores nothing while nobody reads.
// The token is declared last and so is released before the transport.
class AraDisplayTransportTest : public ::testing::Test
{
protected:
    std::shared_ptr<AraDisplayTransport> transport = std::make_shared<AraDisplayTransport>();
    std::shared_ptr<void> reader = transport->addReader();
};

TEST_F (AraDisplayTransportTest, PublishesTheHostTransportOfABlock)
{
    auto source = transport->registerWriter (answering (true));
    source->writeBlock (position (12.5, true, true, std::make_pair (8.0, 16.0)), false);

    const auto snapshot = transport->readSnapshot (editedTrack, 1000.0);
    ASSERT_TRUE (snapshot.has_value());
    EXPECT_EQ (snapshot->seconds, 12.5);
    EXPECT_TRUE (snapshot->playing);
    EXPECT_TRUE (snapshot->looping);
    EXPECT_TRUE (snapshot->loopValid);
    EXPECT_EQ (snapshot->loopStartQuarters, 8.0);
    EXPECT_EQ (snapshot->loopEndQuarters, 16.0);

    // The second block carries no loop, so the 8 and 16 of the first must be reset and not left
    // behind.
    source->writeBlock (position (13.0, false), false);
    const auto withoutLoop = transport->readSnapshot (editedTrack, 1010.0);
    ASSERT_TRUE (withoutLoop.has_value());
    EXPECT_FALSE (withoutLoop->loopValid);
    EXPECT_EQ (withoutLoop->loopStartQuarters, 0.0);
    EXPECT_EQ (withoutLoop->loopEndQuarters, 0.0);
}

TEST_F (AraDisplayTransportTest, BlocksWithoutAUsableTimePublishNothingToShow)
{
    auto source = transport->registerWriter (answering (true));

    // Each of the three cases publishes a usable time first, so an empty result shows that the
    // unusable block erased it and was not just ignored.
    source->writeBlock (position (4.0), false);
    source->writeBlock (position (5.0), true); // rendered offline
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());

    source->writeBlock (position (4.0), false);
    source->writeBlock (PositionInfo {}, false); // a position without a time in seconds
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());

    source->writeBlock (position (4.0), false);
    source->writeBlock (juce::nullopt, false);
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());
}

TEST_F (AraDisplayTransportTest, BlockWritesWaitForAReaderButEmptyWritesDoNot)
{
    // Drops the fixture's token, leaving the transport without a reader.
    reader.reset();
    auto source = transport->registerWriter (answering (true));

    source->writeBlock (position (3.0), false);
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());

    auto token = transport->addReader();
    EXPECT_NE (token, nullptr);
    source->writeBlock (position (3.0), false);
    ASSERT_TRUE (transport->readSnapshot (editedTrack, 0.0).has_value());

    token.reset();
    // Reading itself needs no token: the 3.0 stored earlier is still returned, which shows that
    // the write of 9.0 was skipped.
    source->writeBlock (position (9.0), false);
    EXPECT_EQ (transport->readSnapshot (editedTrack, 0.0)->seconds, 3.0);

    // An empty write has to go through without a reader, or a later reader would be shown a stale
    // position.
    source->writeEmpty();
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());
}

TEST_F (AraDisplayTransportTest, ReaderTokenOutlivesTheTransport)
{
    auto source = transport->registerWriter (answering (true));
    // The order is the point: the transport goes first, so the token has to release its count
    // without it.
    transport.reset();
    reader.reset(); // releases the count through the token alone

    // Skipped: no reader is left. The source and the token outlive the transport, so any
    // use of its freed state is what AddressSanitizer reports here (make sanitize).
    source->writeBlock (position (1.0), false);
}

// Walks through the choice. Exactly one owner of the edited track wins, however many other Sources
// there are. Without an owner, a Source is shown only if it is the single one and either renders
// nothing yet or no track is being edited. Two owners are ambiguous and give nothing.
TEST_F (AraDisplayTransportTest, ChoosesTheOneSourceThatRendersTheEditedTrack)
{
    struct Case
    {
        const char* name;
        std::uint64_t key;
        std::vector<std::optional<bool>> answers; // one Source each, in registration order
        std::optional<double> expectedSeconds;    // Source i publishes i + 1 seconds
    };

    const std::vector<Case> cases {
        { "the owner among others", editedTrack, { false, true, false }, 2.0 },
        { "two owners", editedTrack, { true, false, true }, std::nullopt },
        { "no owner among several", editedTrack, { false, false }, std::nullopt },
        { "a single Source that renders nothing", editedTrack, { std::nullopt }, 1.0 },
        { "a single Source while no track is edited", 0, { true }, 1.0 },
        { "a single Source that renders other tracks", editedTrack, { false }, std::nullopt },
        { "two Sources while no track is edited", 0, { true, true }, std::nullopt },
        { "one owner and one that renders nothing", editedTrack, { std::nullopt, true }, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh transport for each case keeps Sources and remembered answers from leaking into
        // the next.
        auto caseTransport = std::make_shared<AraDisplayTransport>();
        auto token = caseTransport->addReader();

        // The vector keeps the Sources alive until the snapshot is read, since a released Source
        // drops out of the choice.
        std::vector<std::shared_ptr<AraDisplayTransport::Source>> sources;
        for (size_t i = 0; i < c.answers.size(); ++i)
        {
            sources.push_back (caseTransport->registerWriter (answering (c.answers[i])));
            // The time identifies the chosen Source: with the answers false, true, false the
            // second one is picked and 2.0 comes back.
            sources.back()->writeBlock (position (static_cast<double> (i + 1)), false);
        }

        const auto snapshot = caseTransport->readSnapshot (c.key, 0.0);
        ASSERT_EQ (snapshot.has_value(), c.expectedSeconds.has_value());
        if (snapshot.has_value())
        {
            EXPECT_EQ (snapshot->seconds, *c.expectedSeconds);
        }
    }
}

// Two owners that both publish would cancel each other out. One that has written nothing to show
// does not count, so the other stays unambiguous.
TEST_F (AraDisplayTransportTest, AnOwnerWithNothingToShowLeavesTheOtherOwnerAlone)
{
    auto silent = transport->registerWriter (answering (true));
    auto publishing = transport->registerWriter (answering (true));
    silent->writeEmpty();
    publishing->writeBlock (position (6.0), false);

    const auto snapshot = transport->readSnapshot (editedTrack, 0.0);
    ASSERT_TRUE (snapshot.has_value());
    EXPECT_EQ (snapshot->seconds, 6.0);
}

TEST_F (AraDisplayTransportTest, AnswersAreReusedForAQuarterSecondInFourEntries)
{
    std::vector<std::uint64_t> asked;
    auto source = transport->registerWriter ([&asked] (std::uint64_t key) {
        asked.push_back (key);
        return std::optional<bool> (true);
    });
    source->writeBlock (position (1.0), false);

    // Only the calls to the callback matter here. The answer of 1000 is 249 ms old at 1249 and is
    // reused; at 1250 it has reached 250 ms and has expired.
    transport->readSnapshot (1, 1000.0);
    transport->readSnapshot (1, 1249.0);
    EXPECT_EQ (asked, (std::vector<std::uint64_t> { 1 }));

    transport->readSnapshot (1, 1250.0); // expired: asked again, same entry refreshed
    EXPECT_EQ (asked, (std::vector<std::uint64_t> { 1, 1 }));

    // Keys 2, 3 and 4 fill the other entries; 5 replaces the oldest, key 1's of 1250.
    transport->readSnapshot (2, 1300.0);
    transport->readSnapshot (3, 1310.0);
    transport->readSnapshot (4, 1320.0);
    transport->readSnapshot (5, 1330.0);
    asked.clear();

    // Both answers are recent, 40 and 10 ms old, and still have their entries, so neither key is
    // asked again.
    transport->readSnapshot (2, 1340.0);
    transport->readSnapshot (5, 1340.0);
    EXPECT_TRUE (asked.empty());

    // Key 1 was last asked at 1250, only 90 ms earlier, so its answer would still be valid. Being
    // asked again shows that it was evicted, not that it expired.
    transport->readSnapshot (1, 1340.0);
    EXPECT_EQ (asked, (std::vector<std::uint64_t> { 1 }));
}

// The silence is measured on the reader's clock, from the read that first saw the latest write:
// first seen at 1000, it still plays at 1500 and counts as stopped at 1500.5. Only the playing
// flag changes; the time stays.
TEST_F (AraDisplayTransportTest, ASourceSilentForHalfASecondIsShownStopped)
{
    auto source = transport->registerWriter (answering (true));
    source->writeBlock (position (2.0, true), false);

    EXPECT_TRUE (transport->readSnapshot (editedTrack, 1000.0)->playing); // first seen now
    EXPECT_TRUE (transport->readSnapshot (editedTrack, 1500.0)->playing); // exactly 500 ms
    const auto silent = transport->readSnapshot (editedTrack, 1500.5);
    ASSERT_TRUE (silent.has_value()); // still shown, at its last time
    EXPECT_EQ (silent->seconds, 2.0);
    EXPECT_FALSE (silent->playing);

    // A new write has to be recognised by the write itself, since comparing values would leave a
    // host that repeats a position shown as stopped.
    source->writeBlock (position (2.0, true), false); // the same values, but a new block
    EXPECT_TRUE (transport->readSnapshot (editedTrack, 1600.0)->playing);
}

TEST_F (AraDisplayTransportTest, ABusyWriterYieldsTheLastCoherentSnapshot)
{
    auto source = transport->registerWriter (answering (true));
    source->writeBlock (position (7.0), false);
    // This read sees 7.0 whole before the interruption, so that there is a coherent snapshot to
    // return later.
    ASSERT_TRUE (transport->readSnapshot (editedTrack, 0.0).has_value());

    // The counter stays odd for the rest of the test, so a reader that waited for the write to
    // finish would hang here.
    lyrax::AraDisplayTransportTestAccess::interruptWrite (*source);
    const auto duringWrite = transport->readSnapshot (editedTrack, 0.0);
    ASSERT_TRUE (duringWrite.has_value());
    EXPECT_EQ (duringWrite->seconds, 7.0);
}

TEST_F (AraDisplayTransportTest, ABusyWriterAfterAnEmptyWriteYieldsNothing)
{
    auto source = transport->registerWriter (answering (true));
    source->writeBlock (position (7.0), false);
    ASSERT_TRUE (transport->readSnapshot (editedTrack, 0.0).has_value());

    // The empty write is not read before the counter turns odd. The 7.0 seen earlier must not come
    // back as the last coherent snapshot, or a cleared position would reappear while the writer is
    // busy.
    source->writeEmpty();
    lyrax::AraDisplayTransportTestAccess::interruptWrite (*source);
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());
}

TEST_F (AraDisplayTransportTest, DetachedSourcesAreNeitherWrittenNorRead)
{
    // The detached Source is the owner and would win with 1.0 if it still counted. The remaining
    // one renders nothing, so it can be chosen only as the single Source.
    auto detached = transport->registerWriter (answering (true));
    auto remaining = transport->registerWriter (answering (std::nullopt));
    detached->writeBlock (position (1.0), false);
    remaining->writeBlock (position (2.0), false);

    detached->detach();
    // Both writes remain callable on a detached Source but must have no effect on what is read.
    detached->writeBlock (position (3.0), false);
    detached->writeEmpty();

    // The detached owner no longer counts: the remaining Source is the single one.
    const auto snapshot = transport->readSnapshot (editedTrack, 0.0);
    ASSERT_TRUE (snapshot.has_value());
    EXPECT_EQ (snapshot->seconds, 2.0);
}

TEST_F (AraDisplayTransportTest, AClosedTransportGivesNothing)
{
    auto source = transport->registerWriter (answering (true));
    source->writeBlock (position (1.0), false);

    transport->close();
    EXPECT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value());
    // After closing, registration gives a null pointer, which a caller has to check before it
    // writes.
    EXPECT_EQ (transport->registerWriter (answering (true)), nullptr);

    source->writeBlock (position (2.0), false); // a writer that outlives the document
}

TEST_F (AraDisplayTransportTest, ReleasedSourcesDropOutOfTheChoice)
{
    auto released = transport->registerWriter (answering (true));
    auto kept = transport->registerWriter (answering (true));
    released->writeBlock (position (1.0), false);
    kept->writeBlock (position (2.0), false);
    ASSERT_FALSE (transport->readSnapshot (editedTrack, 0.0).has_value()); // two owners

    // The test holds the only lasting reference, so this reset is enough to remove the Source; no
    // detach is needed.
    released.reset();
    // With the replacement there are again two Sources, so the kept one has to win as the only
    // owner and not merely as the single Source.
    auto replacement = transport->registerWriter (answering (false));
    const auto snapshot = transport->readSnapshot (editedTrack, 0.0);
    ASSERT_TRUE (snapshot.has_value());
    EXPECT_EQ (snapshot->seconds, 2.0);
}

// One writer publishes as fast as it can, with every field derived from one counter and
// every seventh write empty, while two readers check that each snapshot they get holds
// the fields of a single write and that time never runs backwards for them.
TEST_F (AraDisplayTransportTest, ReadersNeverSeeATornWriteUnderAHammeringWriter)
{
    auto source = transport->registerWriter (answering (true));
    std::atomic<bool> stop { false };
    std::atomic<int> readersDone { 0 };
    std::atomic<long> snapshotsSeen { 0 };
    std::atomic<long> tornSnapshots { 0 };
    std::atomic<long> backwardSteps { 0 };

    std::thread writer ([&] {
        // Counting starts at 1, so each published time lies above the readers' initial 0.0.
        for (long i = 1; ! stop.load(); ++i)
        {
            if (i % 7 == 0)
            {
                source->writeEmpty();
                continue;
            }

            // For i = 6 this gives time 6, playing, looping and a loop from 12 to 18. Whole
            // numbers of this size are exact in a double, so the readers can compare with ==.
            const auto t = static_cast<double> (i);
            source->writeBlock (position (t, i % 2 == 0, i % 3 == 0, std::make_pair (t * 2.0, t * 3.0)), false);
        }
    });

    constexpr int readsPerReader = 200000;
    auto readLoop = [&] {
        // Local to each reader: time must not run backwards within one thread, while the two
        // readers may be at different writes.
        double lastSeconds = 0.0;
        for (int n = 0; n < readsPerReader; ++n)
        {
            // A constant clock keeps the silence rule out of the way.
            const auto snapshot = transport->readSnapshot (editedTrack, 0.0);
            // Every seventh write is empty, so having nothing to show is an expected result and
            // not an error.
            if (! snapshot.has_value())
                continue;

            ++snapshotsSeen;
            // Rebuilds the counter from the time and derives the other fields again. A time of 8
            // with a loop start of 18 would mix writes 8 and 9 and count as torn.
            const auto i = static_cast<long> (snapshot->seconds);
            const bool coherent = snapshot->seconds == static_cast<double> (i) && snapshot->loopValid
                                  && snapshot->loopStartQuarters == snapshot->seconds * 2.0
                                  && snapshot->loopEndQuarters == snapshot->seconds * 3.0
                                  && snapshot->playing == (i % 2 == 0) && snapshot->looping == (i % 3 == 0);
            if (! coherent)
                ++tornSnapshots;
            // An equal time is fine, because a reader may see the same write more than once.
            if (snapshot->seconds < lastSeconds)
                ++backwardSteps;
            lastSeconds = snapshot->seconds;
        }
        ++readersDone;
    };

    std::thread firstReader (readLoop);
    std::thread secondReader (readLoop);
    // The readers are joined before stop is set, so the writer keeps publishing for as long as
    // they read; it ends only through stop and has to be joined after it.
    firstReader.join();
    secondReader.join();
    stop = true;
    writer.join();

    EXPECT_EQ (readersDone.load(), 2);
    // Without at least one snapshot the two zero counts below would prove nothing.
    EXPECT_GT (snapshotsSeen.load(), 0);
    EXPECT_EQ (tornSnapshots.load(), 0);
    EXPECT_EQ (backwardSteps.load(), 0);
}
} // namespace

//==============================================================================
namespace
{
// Builds a small song in a simulated host, with two tracks and one region, on the bass track. A
// renderer can thus be given a track either as a region sequence or through a region that lies on
// it.
class AraDisplayTransportTrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole model is added inside one edit, and the pointers kept from it belong to the
        // host.
        host.edit ([this] {
            auto* context = host.addMusicalContext ({ juce::String ("Song") });
            drums = host.addRegionSequence ({ juce::String ("Drums"), 0, context });
            bass = host.addRegionSequence ({ juce::String ("Bass"), 1, context });

            auto* source = host.addAudioSource ({ juce::String ("Audio"), "source-1" }, juce::AudioBuffer<float> (1, 4410));
            auto* modification = host.addAudioModification (source, { juce::String ("Audio"), "modification-1" });
            arakit::PlaybackRegionProperties region;
            region.durationInModificationTime = region.durationInPlaybackTime = 0.1;
            region.regionSequence = bass;
            bassRegion = host.addPlaybackRegion (modification, region);
        });
        // Binding gives the processor the editor renderer that the tests fetch, so it has to come
        // before getEditorRenderer().
        host.bind (processor, { false, true, false });
    }

    // Declared before the host that is built on it, so it is constructed first and destroyed after
    // it.
    arakit::Factory factory = arakit::test::makeFactory<arakit::test::RecordingController>();
    arakit::host::SimulatedHost host { factory };
    arakit::test::TestProcessor processor; // destroyed before the host, as hosts do
    arakit::RegionSequence* drums = nullptr;
    arakit::RegionSequence* bass = nullptr;
    arakit::PlaybackRegion* bassRegion = nullptr;
};

TEST_F (AraDisplayTransportTrackTest, ARendererOwnsTheTracksOfItsSequencesAndRegions)
{
    auto* renderer = processor.getEditorRenderer();
    ASSERT_NE (renderer, nullptr);
    // The callback is made once, before anything is assigned, and its answers follow the
    // renderer's current contents. It therefore depends on the renderer staying alive.
    const auto ownsTrack = AraDisplayTransport::ownsTrackOf (*renderer);
    const auto drumsKey = AraDisplayTransport::trackKeyOf (drums);
    const auto bassKey = AraDisplayTransport::trackKeyOf (bass);
    EXPECT_NE (drumsKey, bassKey);
    // A real track must never get 0, which readSnapshot takes as no edited track.
    EXPECT_NE (drumsKey, 0u);

    EXPECT_EQ (ownsTrack (drumsKey), std::nullopt); // renders nothing yet

    host.addToEditorRenderer (processor, drums);
    EXPECT_EQ (ownsTrack (drumsKey), true);
    // With the drums assigned, the bass changes from nullopt to false. The difference matters,
    // since a single Source is shown for nullopt but not for false.
    EXPECT_EQ (ownsTrack (bassKey), false);

    // Only the region is added, so the renderer has to reach the track through the region's
    // sequence.
    host.addToEditorRenderer (processor, bassRegion); // a region on the bass track
    EXPECT_EQ (ownsTrack (bassKey), true);

    host.removeFromEditorRenderer (processor, drums);
    // The answer is false and not nullopt, because the bass region is still being rendered.
    EXPECT_EQ (ownsTrack (drumsKey), false);
}

TEST_F (AraDisplayTransportTrackTest, TheEditedTrackIsFollowedThroughItsRenderer)
{
    AraDisplayTransport transport;
    auto token = transport.addReader();
    auto source = transport.registerWriter (AraDisplayTransport::ownsTrackOf (*processor.getEditorRenderer()));
    // The track is added after the writer was registered, and the Source still has to be
    // recognised as its owner.
    host.addToEditorRenderer (processor, drums);
    source->writeBlock (position (21.0), false);

    const auto snapshot = transport.readSnapshot (AraDisplayTransport::trackKeyOf (drums), 0.0);
    ASSERT_TRUE (snapshot.has_value());
    EXPECT_EQ (snapshot->seconds, 21.0);
    // The position is still published, but the only Source renders another track, so nothing may
    // be shown for the bass.
    EXPECT_FALSE (transport.readSnapshot (AraDisplayTransport::trackKeyOf (bass), 1000.0).has_value());

    source->detach(); // as the processor does before its renderer goes
}
} // namespace
