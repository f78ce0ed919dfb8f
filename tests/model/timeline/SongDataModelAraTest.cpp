/*
 * Drives a song timeline from a simulated ARA host and checks what it answers about tempo, bars,
 * beats, keys and snapping. A test builds content, adds it to the host as a musical context and
 * selects that context, upon which the song builds its time snapper and key list and tells its
 * listeners. Later tests change or remove the context through the host and check which parts are
 * read again, which answers fall back to defaults and which notifications arrive. Most tests share
 * a fixture whose listener counts the notifications.
 */
#include "model/timeline/SongDataModelAra.h"
#include "tests/model/timeline/AraTimelineFixture.h"

#include <gtest/gtest.h>

using lyrax::test::araContent;
using lyrax::test::araKey;

namespace
{
// Counts notifications, so that a test can tell one announcement from a repeated or a missing one.
struct CountingListener : public SongDataModel::Listener
{
    int beats = 0, keys = 0;
    void onBeatsChanged() override { ++beats; }
    void onKeySignaturesChanged() override { ++keys; }
};

// Four quarters in 2 s give 120 BPM, and that tempo goes on past the last entry. A quarter thus
// lasts 0.5 s and a 4/4 bar 2 s in the tests that use these two.
const std::vector<arakit::ContentTempoEntry> steady120 { { 0.0, 0.0 }, { 2.0, 4.0 } };
const std::vector<arakit::ContentBarSignature> fourFour { { 4, 4, 0.0 } };

class AraSongTimeline : public ::testing::Test
{
protected:
    AraSongTimeline() { song.addListener (&listener); }
    // The listener is declared after the song and so is destroyed before it. Removing it here
    // keeps the song from holding a pointer to a listener that is gone.
    ~AraSongTimeline() override { song.removeListener (&listener); }

    lyrax::test::AraTimelineHost ara;
    SongDataModelAra song;
    CountingListener listener;
};
} // namespace

TEST_F (AraSongTimeline, WithoutAContextAnswersTheDefaults)
{
    EXPECT_EQ (song.GetMusicalContext(), nullptr);
    EXPECT_EQ (song.secondsToQuarterNotes (3.0), 0.0);
    EXPECT_EQ (song.quarterNotesToSeconds (3.0), 0.0);
    EXPECT_EQ (song.GetBeginEndBarTimes (0.5, 1.5), std::make_pair (0.5, 1.5));
    // The list starts with one entry to show that the call clears it even when there are no beats
    // to report.
    std::vector<SongDataModel::BarInfo> beats { {} };
    song.GetBeatsInRange (0.0, 4.0, false, true, beats);
    EXPECT_TRUE (beats.empty());
    EXPECT_EQ (song.GetSnappingDivisionLength (1.0, snapSixteenth), 0.25f);
    // The default key carries this spelling of its mode name, unlike a C major read from the host,
    // which is named plain C.
    EXPECT_EQ (song.GetKeySignatureAtTime (5.0).modeName, "C Ionion");
}

TEST_F (AraSongTimeline, SelectingAContextBuildsTheTimeSnapperAndTellsTheListenersOnce)
{
    auto* context = ara.addContext (araContent (steady120, fourFour));
    song.selectMusicalContext (context);
    song.selectMusicalContext (context); // the same context again does nothing

    EXPECT_EQ (listener.beats, 1);
    EXPECT_EQ (song.GetMusicalContext(), context);
    ASSERT_NE (song.getTimeSnapper(), nullptr);
    const auto& map = song.getTimeSnapper()->getTempoMap();
    // An entry's tempo comes from the distance to the next one. The last entry has no successor
    // and takes over the tempo before it.
    ASSERT_EQ (map.size(), 2u);
    EXPECT_EQ (map[0].time, 0.0);
    EXPECT_EQ (map[0].quarter, 0.0);
    EXPECT_EQ (map[0].bpm, 120.0);
    EXPECT_EQ (map[1].quarter, 4.0);
    EXPECT_EQ (map[1].bpm, 120.0);
    EXPECT_EQ (song.getTimeSnapper()->getBars().size(), 1u);

    // 3 s lies 1 s past the last entry, so the map is continued at 120 BPM: 4 + 2 = 6 quarters.
    EXPECT_DOUBLE_EQ (song.getTimeSnapper()->secondsToQuarters (3.0), 6.0);
    EXPECT_DOUBLE_EQ (song.secondsToQuarterNotes (3.0), 6.0);
    // A sixteenth lasts 0.125 s here, and 1.3 s is 10.4 of them, so the nearest line is the tenth
    // at 1.25 s.
    EXPECT_FLOAT_EQ (song.SnapTimeToSnapping (1.3, snapSixteenth, 0.0), 1.25f) << "snapping converts through the time snapper";
}

TEST_F (AraSongTimeline, TempoEntriesTooCloseOrNotMovingForwardAreSkipped)
{
    // The first entry lies 1e-7 s before the second; the second gives no tempo (0 BPM).
    auto* context = ara.addContext (araContent ({ { 1.0, 2.0 }, { 1.0000001, 2.0 }, { 2.0, 2.0 }, { 4.0, 6.0 } }));
    song.selectMusicalContext (context);

    const auto& map = song.getTimeSnapper()->getTempoMap();
    // The interval from 2 s to 4 s is the first usable one, with 4 quarters in 2 s. The map
    // therefore starts at 2 s, and the last entry repeats its 120 BPM.
    ASSERT_EQ (map.size(), 2u);
    EXPECT_EQ (map[0].time, 2.0);
    EXPECT_DOUBLE_EQ (map[0].bpm, 120.0);
    EXPECT_EQ (map[1].time, 4.0);
    EXPECT_DOUBLE_EQ (map[1].bpm, 120.0);
}

TEST_F (AraSongTimeline, WithoutTempoContentRunsAt120BpmFromTimeZero)
{
    auto* context = ara.addContext ({});
    song.selectMusicalContext (context);
    EXPECT_DOUBLE_EQ (song.secondsToQuarterNotes (3.0), 6.0);
    EXPECT_DOUBLE_EQ (song.quarterNotesToSeconds (3.0), 1.5);
    ASSERT_EQ (song.getTimeSnapper()->getTempoMap().size(), 1u);
    EXPECT_EQ (song.getTimeSnapper()->getTempoMap()[0].bpm, 120.0);
}

TEST_F (AraSongTimeline, NamesKeysFromTheirRootAndIntervals)
{
    struct Case
    {
        int root;
        std::initializer_list<int> semitones;
        const char* keyName;
        const char* modeName;
        MusicU::BasicKeyType keyType;
    };
    // Roots count fifths from C: -1 is F, 2 is D, 3 is A and 4 is E. The key name gets its "m"
    // from the minor third, semitone 3, whatever the other intervals are. The mode name needs the
    // full pattern and stays empty when none matches.
    const Case cases[] = {
        { 0, { 0, 2, 3, 5, 7, 8, 10 }, "Cm", "Cm", MusicU::Flats },       // natural minor
        { 0, { 0, 2, 4, 5, 7, 9, 11 }, "C", "C", MusicU::Sharps },        // major
        { 2, { 0, 2, 3, 5, 7, 9, 10 }, "Dm", "D Dorian", MusicU::Flats }, // Dorian has the minor third
        { -1, { 0, 2, 4, 5, 7, 9, 11 }, "F", "F", MusicU::Flats },
        { 3, { 0, 2, 3, 5, 7, 8, 11 }, "Am", "", MusicU::Sharps }, // harmonic minor: no mode name
        { 4, { 0, 1, 3, 5, 7, 8, 10 }, "Em", "E Phrygian", MusicU::Sharps },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyName);
        // Each case gets its own timeline, so no key from the case before can answer for this one.
        SongDataModelAra timeline;
        auto content = araContent (steady120);
        content.keySignatures = std::vector<arakit::host::HostKeySignature> { araKey (c.root, c.semitones, 2.0) };
        timeline.selectMusicalContext (ara.addContext (content));

        const auto& key = timeline.GetKeySignatureAtTime (5.0);
        EXPECT_EQ (key.keyName, c.keyName);
        EXPECT_EQ (key.modeName, c.modeName);
        EXPECT_EQ (key.keyType, c.keyType);
        EXPECT_DOUBLE_EQ (key.time, 1.0) << "quarter 2 at 120 BPM";
    }
}

TEST_F (AraSongTimeline, FindsTheKeyInForceAtATime)
{
    auto content = araContent (steady120);
    // Quarters 4 and 8 are 2 s and 4 s at 120 BPM. A key holds from its own time on, so exactly at
    // 4.0 s the second one already answers.
    content.keySignatures = std::vector<arakit::host::HostKeySignature> { araKey (1, { 0, 2, 4, 5, 7, 9, 11 }, 4.0),
                                                                          araKey (-3, { 0, 2, 4, 5, 7, 9, 11 }, 8.0) };
    song.selectMusicalContext (ara.addContext (content));
    // The listeners are told once for the whole list, not once for each key.
    EXPECT_EQ (listener.keys, 1);

    EXPECT_EQ (song.GetKeySignatureAtTime (0.5).keyName, "G") << "before the first key: the first key";
    EXPECT_EQ (song.GetKeySignatureAtTime (2.0).keyName, "G");
    EXPECT_EQ (song.GetKeySignatureAtTime (3.9).keyName, "G");
    EXPECT_EQ (song.GetKeySignatureAtTime (4.0).keyName, "Eb");
}

TEST_F (AraSongTimeline, KeyContentWithoutEventsLeavesTheListEmptyAndAnswersTheDefault)
{
    auto content = araContent (steady120);
    // The host does offer key content here, but with no events in it. The listeners still hear of
    // the change, and queries get the default key instead of reading from the empty list.
    content.keySignatures = std::vector<arakit::host::HostKeySignature> {};
    song.selectMusicalContext (ara.addContext (content));

    EXPECT_EQ (listener.keys, 1);
    EXPECT_EQ (song.GetKeySignatureAtTime (1.0).keyName, "C");
    EXPECT_EQ (song.GetKeySignatureAtTime (1.0).modeName, "C Ionion");
}

TEST_F (AraSongTimeline, ListsBeatsAndBarsOfARange)
{
    song.selectMusicalContext (ara.addContext (araContent (steady120, fourFour)));

    // From the start of bar 1 to the last beat of bar 2 (quarter 7, 3.5 s).
    std::vector<SongDataModel::BarInfo> beats;
    // The third argument asks for bar lines only, the fourth for widening the range to whole bars.
    song.GetBeatsInRange (0.0, 3.5, true, false, beats);
    ASSERT_EQ (beats.size(), 2u);
    EXPECT_EQ (beats[0].bar, 1);
    EXPECT_EQ (beats[1].bar, 2);
    EXPECT_EQ (beats[1].beat, 1);
    EXPECT_DOUBLE_EQ (beats[1].time, 2.0);

    // The same vector is passed again, and its two earlier entries must be replaced. The end of
    // the range is inclusive, so the beat exactly at 3.5 s makes it eight.
    song.GetBeatsInRange (0.0, 3.5, false, false, beats);
    ASSERT_EQ (beats.size(), 8u);
    for (size_t i = 0; i < beats.size(); ++i)
    {
        EXPECT_EQ (beats[i].beat, static_cast<int> (i % 4) + 1);
        EXPECT_EQ (beats[i].signatureValue, 4);
        EXPECT_DOUBLE_EQ (beats[i].time, 0.5 * static_cast<double> (i));
    }
}

TEST_F (AraSongTimeline, CountsBeatsInTheDenominatorAcrossSignatureChanges)
{
    // Bar 1 in 4/4 (2 s), then 6/8 from quarter 4: bars of three quarters, beats of an eighth.
    song.selectMusicalContext (ara.addContext (araContent (steady120, std::vector<arakit::ContentBarSignature> { { 4, 4, 0.0 }, { 6, 8, 4.0 } })));

    std::vector<SongDataModel::BarInfo> beats;
    // 1.5 s is quarter 3, the fourth beat of bar 1. Bar 2 starts at 2 s, and its beats are eighths
    // 0.25 s apart, so 2.0, 2.25 and 2.5 s follow. The last one lies on the inclusive end.
    song.GetBeatsInRange (1.5, 2.5, false, false, beats);
    ASSERT_EQ (beats.size(), 4u);
    EXPECT_EQ (beats[0].bar, 1);
    EXPECT_EQ (beats[0].beat, 4);
    EXPECT_EQ (beats[1].bar, 2);
    EXPECT_EQ (beats[1].beat, 1);
    EXPECT_EQ (beats[1].signatureValue, 8);
    EXPECT_EQ (beats[2].beat, 2);
    EXPECT_DOUBLE_EQ (beats[2].time, 2.25);
    EXPECT_EQ (beats[3].beat, 3);
    EXPECT_EQ (beats[3].bar, 2);
}

TEST_F (AraSongTimeline, WidensARangeToWholeBars)
{
    song.selectMusicalContext (ara.addContext (araContent (steady120, fourFour)));
    // Bars last 2 s, so the start drops to the bar line at or before it and the end rises to the
    // next bar line after it.
    EXPECT_EQ (song.GetBeginEndBarTimes (0.5, 1.5), std::make_pair (0.0, 2.0));
    EXPECT_EQ (song.GetBeginEndBarTimes (2.5, 4.0), std::make_pair (2.0, 6.0)) << "an end on a bar line reaches to the end of that bar";

    std::vector<SongDataModel::BarInfo> beats;
    song.GetBeatsInRange (0.5, 1.5, true, true, beats);
    EXPECT_EQ (beats.size(), 2u) << "bar lines at 0 s and at the widened end, 2 s";
}

TEST_F (AraSongTimeline, DividesTheBarAtATimeIntoSnapCells)
{
    song.selectMusicalContext (ara.addContext (araContent (steady120, std::vector<arakit::ContentBarSignature> { { 3, 4, 0.0 } })));
    // The bar lasts 1.5 s and holds 12 sixteenths, so a cell is 0.125 s. With snapHalf the bar is
    // cut into two cells of 0.75 s, not into half notes, which would last 1 s at this tempo.
    EXPECT_FLOAT_EQ (song.GetSnappingDivisionLength (1.0, snapSixteenth), 1.5f / 12.0f);
    EXPECT_FLOAT_EQ (song.GetSnappingDivisionLength (1.0, snapHalf), 0.75f);

    SongDataModelAra withoutBars;
    withoutBars.selectMusicalContext (ara.addContext (araContent (steady120)));
    // With a tempo but no bars there is no bar to divide, so the same fixed 0.25 answers as
    // without a context, and no beats are listed.
    EXPECT_EQ (withoutBars.GetSnappingDivisionLength (1.0, snapSixteenth), 0.25f);
    std::vector<SongDataModel::BarInfo> beats;
    withoutBars.GetBeatsInRange (0.0, 4.0, false, false, beats);
    EXPECT_TRUE (beats.empty());
}

TEST_F (AraSongTimeline, FollowsTheHostsContentUpdatesByScope)
{
    auto* context = ara.addContext (araContent (steady120, fourFour));
    song.selectMusicalContext (context);
    // Selecting the context has already notified the listener, so the counts start again from zero
    // here.
    listener = {};

    auto faster = araContent ({ { 0.0, 0.0 }, { 1.0, 4.0 } }, fourFour);
    faster.keySignatures = std::vector<arakit::host::HostKeySignature> { araKey (1, { 0, 2, 4, 5, 7, 9, 11 }) };

    // The scope flags name what has not changed. The host already holds the faster content, yet
    // the song must go on answering from what it read before.
    ara.host.updateMusicalContextContent (context, faster, arakit::ContentUpdateScopes (0x04 | 0x10));
    EXPECT_EQ (song.getTimeSnapper()->getTempoMap()[0].bpm, 120.0) << "timing and harmonics unchanged: nothing is read";
    EXPECT_EQ (song.GetKeySignatureAtTime (0.0).keyName, "C");
    EXPECT_EQ (listener.keys, 0);

    // With only the harmonies marked as unchanged, the tempo is read again: 4 quarters in 1 s are
    // 240 BPM. The key must still be the old one.
    ara.host.updateMusicalContextContent (context, faster, arakit::ContentUpdateScopes (0x10));
    EXPECT_EQ (song.getTimeSnapper()->getTempoMap()[0].bpm, 240.0);
    EXPECT_EQ (listener.beats, 0) << "a rebuild of the snapper is not announced";
    EXPECT_EQ (song.GetKeySignatureAtTime (0.0).keyName, "C");

    ara.host.updateMusicalContextContent (context, faster, arakit::ContentUpdateScopes (0x04));
    EXPECT_EQ (song.GetKeySignatureAtTime (0.0).keyName, "G");
    EXPECT_EQ (listener.keys, 1);
}

TEST_F (AraSongTimeline, ADestroyedContextLeavesTheDefaultKeyAndKeepsTheSnapper)
{
    auto content = araContent (steady120, fourFour);
    content.keySignatures = std::vector<arakit::host::HostKeySignature> { araKey (1, { 0, 2, 4, 5, 7, 9, 11 }) };
    auto* context = ara.addContext (content);
    song.selectMusicalContext (context);

    ara.host.edit ([&] { ara.host.removeMusicalContext (context); });
    EXPECT_EQ (song.GetMusicalContext(), nullptr);
    EXPECT_EQ (song.GetKeySignatureAtTime (0.0).keyName, "C");
    // One notification came from selecting the context and one from losing it.
    EXPECT_EQ (listener.beats, 2);
    ASSERT_NE (song.getTimeSnapper(), nullptr);
    // Snapping goes on with the tempo map kept in the snapper, while the song's own conversion
    // needs a context and returns 0 again.
    EXPECT_FLOAT_EQ (song.SnapTimeToSnapping (1.3, snapSixteenth, 0.0), 1.25f);
    EXPECT_EQ (song.secondsToQuarterNotes (3.0), 0.0);
}

TEST_F (AraSongTimeline, ADestroyedTimelineHearsNothingMoreFromItsContext)
{
    struct Counting : public SongDataModelAra
    {
        int* updates;
        // Counts each update that reaches the timeline and then passes it on, so the timeline
        // behaves as usual.
        void doUpdateMusicalContextContent (arakit::MusicalContext* c, arakit::ContentUpdateScopes s) override
        {
            ++*updates;
            SongDataModelAra::doUpdateMusicalContextContent (c, s);
        }
    };

    // The counter lives outside the inner scope, so it can still be read after the timeline is
    // gone.
    int updates = 0;
    auto* context = ara.addContext (araContent (steady120, fourFour));
    {
        Counting timeline;
        timeline.updates = &updates;
        timeline.selectMusicalContext (context);
        // A scope of 0 marks nothing as unchanged, so it counts as an update of all the content.
        ara.host.updateMusicalContextContent (context, araContent (steady120, fourFour), arakit::ContentUpdateScopes (0));
        EXPECT_EQ (updates, 1);
    }

    // The context outlives the timeline. Had the timeline stayed registered with it, this update
    // would call into a destroyed object.
    ara.host.updateMusicalContextContent (context, araContent (steady120, fourFour), arakit::ContentUpdateScopes (0));
    EXPECT_EQ (updates, 1);
}
