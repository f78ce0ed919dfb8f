/*
 * Checks how PlayHeadState joins two views of the transport: blocks, which update() takes on the
 * audio thread, and the display, which is queried on the message thread. A block writes time and
 * flags at once, but listeners hear of it only when the message loop runs, so tests call
 * pumpMessages before they look at the events. The display time comes from the host hook, then the
 * snapshot hook, then the last block, and is kept for one turn of the loop. The second part
 * attaches a simulated ARA host to check loop requests and the conversion of loop points to
 * seconds.
 */
#include "model/PlayHeadState.h"

#include "tests/model/timeline/AraTimelineFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using lyrax::DisplayTransportSnapshot;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// Values that are not given stay unset, so a host that reports no time differs from one that
// reports zero. Loop points are in quarters.
PositionInfo hostPosition (std::optional<double> seconds, bool playing, bool looping = false,
                           std::optional<std::pair<double, double>> loop = std::nullopt)
{
    PositionInfo info;
    if (seconds.has_value())
        info.setTimeInSeconds (*seconds);
    info.setIsPlaying (playing);
    info.setIsLooping (looping);
    if (loop.has_value())
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loop->first, loop->second });
    return info;
}

DisplayTransportSnapshot snapshotAt (double seconds, bool playing, bool looping = false)
{
    DisplayTransportSnapshot snapshot;
    snapshot.seconds = seconds;
    snapshot.playing = playing;
    snapshot.looping = looping;
    return snapshot;
}

// Writes down every notification as a short text, in the order they arrive.
class RecordingListener : public PlayHeadState::Listener
{
public:
    void onIsPlayingChanged (bool playing) override { events.push_back (playing ? "playing" : "stopped"); }
    void onLoopEnableChanged (bool looping) override { events.push_back (looping ? "loop on" : "loop off"); }
    void onLoopRangeChanged (const juce::Range<float>& range) override
    {
        events.push_back ("range " + juce::String (range.getStart()).toStdString() + "-"
                          + juce::String (range.getEnd()).toStdString());
    }

    std::vector<std::string> events;
};

class PlayHeadStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lyrax::test::pumpMessages (5); // nothing of an earlier test is left to deliver
        state.listeners.add (&listener);
    }

    // Feeds positions as the audio thread does: from a thread of its own.
    void updateFromAudioThread (const std::vector<std::pair<juce::Optional<PositionInfo>, bool>>& blocks)
    {
        std::thread audio ([this, &blocks] {
            for (const auto& [position, withLoop] : blocks)
                state.update (position, 44100.0, withLoop);
        });
        // After the join the block values can be read from the test thread without a race, while
        // the messages posted by the updates are still waiting.
        audio.join();
    }

    // A query as in a new turn of the message loop.
    double queryNow()
    {
        // The first query of a turn computes the answer and keeps it. Setting the flag by hand
        // makes the next query compute again without delivering the messages that are waiting.
        state.displayTimeCache->needsRefresh = true;
        return state.GetDisplayPlayheadTime();
    }

    PlayHeadState state;
    RecordingListener listener;
};

TEST_F (PlayHeadStateTest, AnnouncesAudioThreadChangesLaterOnTheMessageThreadInOrder)
{
    // Each block is compared with the one before: the second changes nothing, the others change
    // one flag each. All four changes must arrive, even though both flags end where they began.
    updateFromAudioThread ({
        { hostPosition (1.0, true), true },
        { hostPosition (1.1, true), true }, // nothing changed
        { hostPosition (1.2, true, true), true },
        { hostPosition (1.3, false, true), true },
        { hostPosition (1.4, false, false), true },
    });

    EXPECT_TRUE (listener.events.empty()); // nothing is called from the audio thread
    lyrax::test::pumpMessages (20);

    EXPECT_EQ (listener.events, (std::vector<std::string> { "playing", "loop on", "stopped", "loop off" }));
    EXPECT_FALSE (state.displayIsPlaying);
    EXPECT_FALSE (state.displayLoopEnabled);
    EXPECT_DOUBLE_EQ (state.timeInSeconds, 1.4);
}

TEST_F (PlayHeadStateTest, AnEmptyPositionClearsTheFlagsSilentlyAndKeepsTheTime)
{
    updateFromAudioThread ({ { hostPosition (5.0, true, true, std::make_pair (4.0, 8.0)), true } });
    lyrax::test::pumpMessages (20);
    listener.events.clear();

    // A missing position is not the same as a stopped one. update() clears both flags straight
    // away and keeps 5.0 as the last known time, but the listeners get neither stopped nor loop
    // off.
    updateFromAudioThread ({ { juce::nullopt, true } });
    EXPECT_FALSE (state.isPlaying);
    EXPECT_FALSE (state.isLooping);
    EXPECT_DOUBLE_EQ (state.timeInSeconds, 5.0);

    lyrax::test::pumpMessages (20);
    EXPECT_TRUE (listener.events.empty());
}

TEST_F (PlayHeadStateTest, APositionWithoutSecondsMeansTimeZero)
{
    updateFromAudioThread ({ { hostPosition (5.0, false), false }, { hostPosition (std::nullopt, false), false } });
    EXPECT_DOUBLE_EQ (state.timeInSeconds, 0.0);
}

TEST_F (PlayHeadStateTest, WithoutAraTheLoopNeverFollowsTheHost)
{
    // The last argument tells whether the loop is taken from the position. With false the flag and
    // both loop points stay as they were; with true the same position sets them to on, 4 and 8.
    updateFromAudioThread ({ { hostPosition (2.0, false, true, std::make_pair (4.0, 8.0)), false } });
    EXPECT_FALSE (state.isLooping);
    EXPECT_EQ (state.loopStartQuarters, 0.0);
    EXPECT_EQ (state.loopEndQuarters, 0.0);

    updateFromAudioThread ({ { hostPosition (2.0, false, true, std::make_pair (4.0, 8.0)), true } });
    EXPECT_TRUE (state.isLooping);
    EXPECT_EQ (state.loopStartQuarters, 4.0);
    EXPECT_EQ (state.loopEndQuarters, 8.0);
}

TEST_F (PlayHeadStateTest, TakesTheDisplayTimeFromTheFirstSourceThatAnswers)
{
    struct Case
    {
        const char* name;
        std::optional<std::optional<double>> host;                       // no hook, or its answer
        std::optional<std::optional<DisplayTransportSnapshot>> snapshot; // no hook, or its answer
        double expected;
        bool expectHost;
        bool expectSnapshot;
    };

    // The outer optional says whether a hook is installed, the inner one what the hook answers. An
    // empty optional double therefore becomes an installed hook without an answer, while
    // std::nullopt leaves the hook out. Where no hook answers, the 3.0 of the last block is
    // expected.
    const Case cases[] = {
        { "no hooks", std::nullopt, std::nullopt, 3.0, false, false },
        { "host answers", std::optional<double> (7.5), snapshotAt (9.0, true), 7.5, true, false },
        { "host silent, snapshot answers", std::optional<double>(), snapshotAt (9.0, true), 9.0, false, true },
        { "both silent", std::optional<double>(), std::optional<DisplayTransportSnapshot>(), 3.0, false, false },
        { "only a snapshot hook", std::nullopt, snapshotAt (4.0, false), 4.0, false, true },
    };

    updateFromAudioThread ({ { hostPosition (3.0, false), false } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int snapshotCalls = 0;
        std::vector<std::tuple<double, bool, bool>> stats;

        state.hostPlayPosition = nullptr;
        if (c.host.has_value())
            state.hostPlayPosition = [answer = *c.host] { return answer; };

        state.displaySnapshot = nullptr;
        if (c.snapshot.has_value())
            state.displaySnapshot = [answer = *c.snapshot, &snapshotCalls] {
                ++snapshotCalls;
                return answer;
            };

        state.displayQueryStats = [&stats] (double seconds, bool fromHost, bool fromSnapshot) {
            stats.emplace_back (seconds, fromHost, fromSnapshot);
        };

        // All cases run in one turn of the message loop, so a plain query would return the answer
        // of the first case again.
        EXPECT_DOUBLE_EQ (queryNow(), c.expected);
        ASSERT_EQ (stats.size(), 1u);
        EXPECT_EQ (stats[0], std::make_tuple (c.expected, c.expectHost, c.expectSnapshot));
        EXPECT_EQ (state.displayTimeCache->fromSnapshot, c.expectSnapshot);
        if (c.expectHost)
        {
            EXPECT_EQ (snapshotCalls, 0); // the snapshot is not asked for when the host answers
        }
    }
}

TEST_F (PlayHeadStateTest, QueriesOfOneMessageLoopTurnShareOneComputation)
{
    double hostTime = 1.0;
    int computations = 0;
    state.hostPlayPosition = [&hostTime] { return std::optional<double> (hostTime); };
    state.displayQueryStats = [&computations] (double, bool, bool) { ++computations; };

    EXPECT_DOUBLE_EQ (state.GetDisplayPlayheadTime(), 1.0);
    hostTime = 2.0;
    // The host has moved on to 2, but the answer of this turn is kept, so callers within one turn
    // agree. Running the message loop below ends the turn.
    EXPECT_DOUBLE_EQ (state.GetDisplayPlayheadTime(), 1.0);
    EXPECT_EQ (computations, 1);

    lyrax::test::pumpMessages (10);
    EXPECT_DOUBLE_EQ (state.GetDisplayPlayheadTime(), 2.0);
    EXPECT_EQ (computations, 2);
}

TEST_F (PlayHeadStateTest, OffTheMessageThreadTheBlockTimeAndPlayingFlagAreRead)
{
    updateFromAudioThread ({ { hostPosition (6.0, true), false } });
    int hookCalls = 0;
    // The hooks are for the message thread. From another thread the query returns the time of the
    // last block, 6.0, and its playing flag, without calling the hook.
    state.hostPlayPosition = [&hookCalls] {
        ++hookCalls;
        return std::optional<double> (1.0);
    };

    double time = 0.0;
    bool playing = false;
    std::thread other ([&] {
        time = state.GetDisplayPlayheadTime();
        playing = state.IsDisplayPlaying();
    });
    other.join();

    EXPECT_DOUBLE_EQ (time, 6.0);
    EXPECT_TRUE (playing);
    EXPECT_EQ (hookCalls, 0);
}

TEST_F (PlayHeadStateTest, SnapshotChangesAreAnnouncedButTimeAloneIsNot)
{
    std::optional<DisplayTransportSnapshot> snapshot = snapshotAt (1.0, true);
    state.displaySnapshot = [&snapshot] { return snapshot; };

    // The query itself reads the snapshot and posts the announcement of a changed flag; pumping
    // the messages then delivers it.
    queryNow();
    EXPECT_TRUE (state.IsDisplayPlaying()); // the snapshot's flag, not the block's
    EXPECT_FALSE (state.isPlaying);
    lyrax::test::pumpMessages (10);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "playing" }));
    EXPECT_TRUE (state.displayIsPlaying);

    snapshot->seconds = 2.0;
    queryNow();
    lyrax::test::pumpMessages (10);
    EXPECT_EQ (listener.events.size(), 1u);

    snapshot->looping = true;
    queryNow();
    lyrax::test::pumpMessages (10);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "playing", "loop on" }));
    // The loop flag of a snapshot is also written to isLooping, the field a block fills, whereas
    // its playing flag left isPlaying alone above.
    EXPECT_TRUE (state.isLooping);
    EXPECT_TRUE (state.displayLoopEnabled);

    snapshot->loopValid = true;
    snapshot->loopStartQuarters = 4.0;
    snapshot->loopEndQuarters = 8.0;
    queryNow();
    lyrax::test::pumpMessages (10);
    EXPECT_EQ (state.loopStartQuarters, 4.0);
    EXPECT_EQ (state.loopEndQuarters, 8.0);
}

TEST_F (PlayHeadStateTest, OnlyTheNewestOfTwoPendingSnapshotAnnouncementsActs)
{
    std::optional<DisplayTransportSnapshot> snapshot = snapshotAt (1.0, true);
    state.displaySnapshot = [&snapshot] { return snapshot; };

    // Both queries come before the message loop runs, so two announcements are waiting and the
    // sequence stands at 2. The older one finds itself outdated and does nothing. The brief
    // playing state is thus never reported, unlike changes from blocks, which are delivered one by
    // one.
    queryNow();
    snapshot = snapshotAt (1.5, false, true);
    queryNow();
    EXPECT_EQ (state.displayTimeCache->sequence, 2u);

    lyrax::test::pumpMessages (10);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "loop on" }));
    EXPECT_FALSE (state.displayIsPlaying);
}

TEST_F (PlayHeadStateTest, WhileASnapshotIsShownTheHostsOwnAnnouncementsWaitUntilItGoes)
{
    std::optional<DisplayTransportSnapshot> snapshot = snapshotAt (1.0, false);
    state.displaySnapshot = [&snapshot] { return snapshot; };
    queryNow();
    lyrax::test::pumpMessages (10);

    updateFromAudioThread ({ { hostPosition (3.0, true, true), true } });
    lyrax::test::pumpMessages (10);
    EXPECT_TRUE (listener.events.empty());

    snapshot.reset();
    // With the snapshot gone, the query falls back to the block's time of 3, and the block's
    // flags, held back until now, are announced as differences from what was shown.
    EXPECT_DOUBLE_EQ (queryNow(), 3.0);
    lyrax::test::pumpMessages (10);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "playing", "loop on" }));
}

TEST_F (PlayHeadStateTest, MessagesArrivingAfterTheStateWentDoNothing)
{
    // The listener outlives the state, so a late call would show up in its events. When the state
    // is destroyed, messages from the snapshot query and from the audio thread are still pending,
    // and they have to notice that their target is gone.
    RecordingListener lateListener;
    {
        auto doomed = std::make_unique<PlayHeadState>();
        doomed->listeners.add (&lateListener);
        doomed->displaySnapshot = [] { return std::optional<DisplayTransportSnapshot> (snapshotAt (1.0, true)); };
        doomed->GetDisplayPlayheadTime();

        std::thread audio ([&doomed] { doomed->update (hostPosition (2.0, true, true, std::make_pair (1.0, 2.0)), 0.0, true); });
        audio.join();
    }

    lyrax::test::pumpMessages (20);
    EXPECT_TRUE (lateListener.events.empty());
}

TEST_F (PlayHeadStateTest, WithoutAHostPlaybackControllerTheLoopRequestsOnlyActLocally)
{
    state.SetLoopingRange ({ 1.0f, 3.0f });
    EXPECT_EQ (state.loopRange.load(), juce::Range<float> (1.0f, 3.0f));
    EXPECT_TRUE (listener.events.empty());

    // The listeners are told at once, with no message loop in between, while isLooping stays false
    // because that field follows what the host reports.
    state.SetIsLooping (true);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "loop on" }));
    EXPECT_FALSE (state.isLooping); // the host's next block sets it

    updateFromAudioThread ({ { hostPosition (0.0, false, true), true } });
    listener.events.clear();
    state.SetIsLooping (true);
    EXPECT_TRUE (listener.events.empty());

    state.JumpPlayheadToTime (12.0);
    EXPECT_TRUE (listener.events.empty());
}
} // namespace

//==============================================================================
namespace
{
using arakit::host::PlaybackRequest;

std::string describe (const PlaybackRequest& request)
{
    switch (request.kind)
    {
        case PlaybackRequest::Kind::setPlaybackPosition:
            return "position " + juce::String (request.time).toStdString();
        case PlaybackRequest::Kind::setCyclePosition:
            // A cycle is given as start plus duration, not as start and end, so the range 2 to 4
            // reads cycle 2+2.
            return "cycle " + juce::String (request.time).toStdString() + "+" + juce::String (request.duration).toStdString();
        case PlaybackRequest::Kind::enableCycle:
            return request.enable ? "cycle on" : "cycle off";
    }
    return {};
}

class AraPlayHeadStateTest : public PlayHeadStateTest
{
protected:
    // Returns the requests made since the last call and empties the host's list, so each check
    // sees only what the steps since then caused.
    std::vector<std::string> requests()
    {
        std::vector<std::string> described;
        for (const auto& request : ara.host.getPlaybackRequests().getRequests())
            described.push_back (describe (request));
        ara.host.getPlaybackRequests().clear();
        return described;
    }

    void TearDown() override
    {
        // ara is a member of this class and state a member of the base class, so ara is destroyed
        // first. The state must let go of the document and the context here, while both still
        // exist.
        state.setAraDocument (nullptr); // as the editor view does when it closes
        state.setMusicalContext (nullptr);
    }

    lyrax::test::AraTimelineHost ara;
};

TEST_F (AraPlayHeadStateTest, RequestsReachTheHostsPlaybackController)
{
    state.setAraDocument (&ara.host.getDocument());

    // The cycle is switched on before its position is sent. The listeners get the new range at
    // once, without a block from the host, and the same range a second time is dropped.
    state.SetLoopingRange ({ 2.0f, 4.0f });
    EXPECT_EQ (requests(), (std::vector<std::string> { "cycle on", "cycle 2+2" }));
    EXPECT_EQ (listener.events, (std::vector<std::string> { "range 2-4" }));

    state.SetLoopingRange ({ 2.0f, 4.0f });
    EXPECT_TRUE (requests().empty());
    EXPECT_EQ (listener.events.size(), 1u);

    state.SetIsLooping (true);
    EXPECT_EQ (requests(), (std::vector<std::string> { "cycle on" }));
    EXPECT_EQ (listener.events.back(), "loop on");

    state.JumpPlayheadToTime (0.0); // where the play head is shown already
    EXPECT_TRUE (requests().empty());
    state.JumpPlayheadToTime (7.5);
    EXPECT_EQ (requests(), (std::vector<std::string> { "position 7.5" }));

    // An empty range switches the cycle off, yet its position is still sent, with a duration of 0.
    state.SetLoopingRange ({ 3.0f, 3.0f });
    EXPECT_EQ (requests(), (std::vector<std::string> { "cycle off", "cycle 3+0" }));
}

TEST_F (AraPlayHeadStateTest, AHostWithoutAPlaybackControllerGetsNoRequests)
{
    arakit::host::SimulatedHost::Services services;
    services.playbackController = false;
    arakit::host::SimulatedHost host (ara.factory, services);
    state.setAraDocument (&host.getDocument());

    state.SetLoopingRange ({ 1.0f, 2.0f });
    EXPECT_EQ (state.loopRange.load(), juce::Range<float> (1.0f, 2.0f));
    EXPECT_TRUE (listener.events.empty());

    state.SetIsLooping (true);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "loop on" }));
    state.JumpPlayheadToTime (5.0);
    EXPECT_TRUE (host.getPlaybackRequests().getRequests().empty());
    // This host is a local and is gone before TearDown runs, so the document has to be detached
    // here.
    state.setAraDocument (nullptr);
}

TEST_F (AraPlayHeadStateTest, LoopPointsBecomeSecondsThroughTheTempoMap)
{
    struct Case
    {
        const char* name;
        std::optional<std::vector<arakit::ContentTempoEntry>> tempo;
        double startQuarters, endQuarters;
        float expectedStart, expectedEnd;
    };

    // An entry pairs a time in seconds with a position in quarters. With quarter 2 at 1 second,
    // quarter 4 lies at 2 seconds and quarter 8 at 4; points past the last entry continue at the
    // same tempo. An end before the start is raised to the start, which gives the empty range 4 to
    // 4. Without tempo data the result is that of 120 BPM.
    const Case cases[] = {
        { "120 BPM", std::vector<arakit::ContentTempoEntry> { { 0.0, 0.0 }, { 1.0, 2.0 } }, 4.0, 8.0, 2.0f, 4.0f },
        { "60 BPM", std::vector<arakit::ContentTempoEntry> { { 0.0, 0.0 }, { 1.0, 1.0 } }, 4.0, 8.0, 4.0f, 8.0f },
        { "end before start", std::vector<arakit::ContentTempoEntry> { { 0.0, 0.0 }, { 1.0, 2.0 } }, 8.0, 4.0, 4.0f, 4.0f },
        { "no tempo from the host", std::nullopt, 4.0, 8.0, 2.0f, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        arakit::host::MusicalContextContent content;
        content.tempoEntries = c.tempo;
        state.setMusicalContext (ara.addContext (content));
        // Drops anything the change of context may have announced. Neighbouring cases expect
        // different ranges, so each one brings a change to count.
        listener.events.clear();

        state.applyLoopPoints (c.startQuarters, c.endQuarters);
        EXPECT_EQ (state.loopRange.load(), juce::Range<float> (c.expectedStart, c.expectedEnd));
        EXPECT_EQ (listener.events.size(), 1u);
    }
}

TEST_F (AraPlayHeadStateTest, TheHostsLoopPointsReachTheListenersAsARange)
{
    state.setMusicalContext (ara.addContext (lyrax::test::araContent ({ { 0.0, 0.0 }, { 1.0, 2.0 } })));

    // Quarters 4 and 8 become 2 and 4 seconds at this tempo, and the loop flag is announced before
    // the range.
    updateFromAudioThread ({ { hostPosition (0.0, false, true, std::make_pair (4.0, 8.0)), true } });
    lyrax::test::pumpMessages (20);
    EXPECT_EQ (listener.events, (std::vector<std::string> { "loop on", "range 2-4" }));
}

TEST_F (AraPlayHeadStateTest, ForgetsAMusicalContextTheHostDestroys)
{
    auto* context = ara.addContext (lyrax::test::araContent ({ { 0.0, 0.0 }, { 1.0, 2.0 } }));
    state.setMusicalContext (context);
    // The state has to hear of the removal and clear its pointer; otherwise applyLoopPoints below
    // would convert with a context that is gone.
    ara.host.edit ([&] { ara.host.removeMusicalContext (context); });
    EXPECT_EQ (state.getMusicalContext(), nullptr);

    state.applyLoopPoints (4.0, 8.0); // nothing left to convert with
    EXPECT_TRUE (listener.events.empty());
    EXPECT_TRUE (state.loopRange.load().isEmpty());

    // A state that goes first leaves no listener behind in the context.
    auto* other = ara.addContext (lyrax::test::araContent ({ { 0.0, 0.0 }, { 1.0, 2.0 } }));
    {
        // Leaves its scope while the context is still alive. If it stayed registered there, the
        // removal below would call a destroyed object.
        PlayHeadState shortLived;
        shortLived.setMusicalContext (other);
    }
    ara.host.edit ([&] { ara.host.removeMusicalContext (other); });
}
} // namespace
