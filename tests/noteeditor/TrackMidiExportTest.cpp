/*
 * Exports tracks to MIDI and checks the outcome: ticks, channels, velocities and names as mido
 * reads them from the file, the note sequence in memory, and the state of the target file, the log
 * and the alert when something is amiss. The fixture holds the models an export reads. A test adds
 * clips, may set a loop or a drum mapping, and then builds an exporter from the state as it
 * stands. Both song timelines carry the same tempo map, so one helper gives the expected ticks for
 * either.
 */
#include "noteeditor/TrackMidiExport.h"

#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "drummidi/SelectionSettings.h"
#include "model/AppSettings.h"
#include "model/PitchModel.h"
#include "model/PlayHeadState.h"
#include "model/timeline/SongDataModelAra.h"
#include "model/timeline/SongModelNonAra.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/model/support/RecordingDocController.h"
#include "tests/model/timeline/AraTimelineFixture.h"
#include "tests/model/timeline/MakeSnapshot.h"
#include "tests/noteeditor/MidoReader.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using lyrax::test::MidoEvent;
using lyrax::test::notesOf;
using lyrax::test::readWithMido;

constexpr int drums = 9; // mido counts channels from 0
constexpr int pitched = 0;
const float notANumber = std::numeric_limits<float>::quiet_NaN();

/** A note of a clip in the clip's audio time. */
struct ClipNote
{
    int note;
    float start;
    float end;
    float velocity = 1.0f;
};

/** The song timeline of both writers: 120 BPM up to 2 s (quarter 4), then 90 BPM. */
double quartersAt (double seconds)
{
    // 90 BPM is 1.5 quarters a second, so 6 s lies at 4 + 4 * 1.5 = 10 quarters.
    return seconds <= 2.0 ? seconds * 2.0 : 4.0 + (seconds - 2.0) * 1.5;
}

/** The tick of a song time in a file that starts at `start`, at 960 ticks a quarter. */
juce::int64 tickOf (double seconds, double start)
{
    // The start is subtracted in quarters, not in seconds, because the tempo may change in
    // between. For 3.5 s in a file starting at 1 s this gives (6.25 - 2) * 960 = 4080.
    return std::llround ((quartersAt (seconds) - quartersAt (start)) * 960.0);
}

/** A note event as expected in the file: tick, on (true) or off, channel, note, velocity. */
struct Expected
{
    juce::int64 tick;
    bool on;
    int channel;
    int note;
    int velocity;
};

std::vector<Expected> expectedOf (const std::vector<MidoEvent>& notes)
{
    std::vector<Expected> result;
    for (const auto& e : notes)
        result.push_back ({ e.tick, e.type == "note_on", e.channel, e.note, e.velocity });
    return result;
}

bool operator== (const Expected& a, const Expected& b)
{
    return a.tick == b.tick && a.on == b.on && a.channel == b.channel && a.note == b.note && a.velocity == b.velocity;
}

std::ostream& operator<< (std::ostream& out, const Expected& e)
{
    return out << "{" << e.tick << (e.on ? " on " : " off ") << e.channel << " " << e.note << " " << e.velocity << "}";
}

/** A drum or pitched track whose clips a test lays out, the models an export reads and
    both song timelines on the same tempo map. */
class TrackMidiExportTest : public ::testing::Test
{
public:
    TrackMidiExportTest()
    {
        model.setDocControllerCallbacks (&owner);

        // Each pair is a time in seconds and its quarter, and the tempo is the slope between
        // pairs. The last one only fixes the slope after 2 s: 4 + (100 - 2) * 1.5 = 151, which is
        // 90 BPM.
        auto content = lyrax::test::araContent ({ { 0.0, 0.0 }, { 2.0, 4.0 }, { 100.0, 151.0 } });
        content.keySignatures = std::vector<arakit::host::HostKeySignature> {
            lyrax::test::araKey (7, { 0, 2, 4, 5, 7, 9, 11 }, 0.0) // G major
        };
        araSong.selectMusicalContext (ara.addContext (content));

        // The same tempo map as transport snapshots. They carry no key signature, which is why
        // only the ARA export is expected to write one.
        nonAraSong.SetCapturedTransportEvents ({ lyrax::test::makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                                 lyrax::test::makeSnapshot (2.0, 4.0, 4.0, 90.0, 4, 4, 2) });
    }

    // A modal alert left open would still be the current modal component in the next test.
    ~TrackMidiExportTest() override { closeAlert(); }

    /** Adds a clip of the track: on the timeline from `start` for `length` seconds,
        playing its audio from `offset`. */
    void addClip (const juce::String& clip, double start, double length, double offset, bool isDrum,
                  const std::vector<ClipNote>& notes)
    {
        auto results = std::make_shared<AAudioToPitch::OutputResults>();
        results->isDrumResult = isDrum;
        // A note at audio time a sounds at song time start + a - offset. With a start of 1 s and
        // an offset of 0.5 s, the note at 0.75 s lies at 1.25 s.
        results->timelineStartSecs = start;
        results->timelineEndSecs = start + length;
        results->audioStartSecs = offset;
        results->audioEndSecs = offset + length;
        results->clipLengthSecs = offset + length;
        results->notes = std::make_shared<NoteEventList>();

        // Pushed in the order given, which is the order the export walks.
        for (const auto& n : notes)
        {
            auto event = std::make_unique<NoteEvent>();
            event->note = n.note;
            event->startSecs = n.start;
            event->endSecs = n.end;
            event->velocity = n.velocity;
            results->notes->events.push_back (std::move (event));
        }

        model.SetPitchNoteResultsForClip ({ clip.toStdString(), trackName.toStdString(), 1, AnalysisKey::kNoteResults },
                                          results, PitchModel::NoteResultsOrigin::Restored);
        // A clip needs both entries, its results in the model and its name in this list as
        // "track|clip". With the name alone there is nothing to export, which one of the failure
        // cases below relies on.
        owner.clipNames[trackName].push_back (trackName + "|" + clip);
    }

    TrackMidiExport exporter (bool araMode)
    {
        // The two timelines are different classes, so the conditional needs one operand cast to
        // their common base. The exporter is built anew on each call and so sees the present track
        // name.
        return TrackMidiExport ({ trackName, araMode, playHead, model, araMode ? static_cast<SongDataModel&> (araSong) : nonAraSong,
                                  settings, store });
    }

    void selectMapping (const DrumMidi::Mapping& mapping)
    {
        ASSERT_TRUE (DrumMidi::SettingsFor<AppSettings> (settings).selectMapping (mapping).wasOk());
    }

    void selectMissingMapping (const juce::String& id)
    {
        // Only the id and a display name are stored, so no preset with this id has to exist.
        ASSERT_TRUE (settings.SetSelectedDrumMapping (id, "Gone").wasOk());
    }

    void loop (float start, float end)
    {
        playHead.isLooping = true;
        playHead.loopRange = juce::Range<float> (start, end);
    }

    /** Exports and reads the note track back with mido. */
    std::vector<MidoEvent> exportNoteTrack (bool araMode)
    {
        const auto result = exporter (araMode).write (target);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        const auto midi = readWithMido (target);
        if (! midi || midi->tracks.size() != 2)
        {
            // ASSERT macros return void and cannot be used in a function with a result, so the
            // failure is added by hand and an empty track returned.
            ADD_FAILURE() << "expected a meta track and a note track";
            return {};
        }
        EXPECT_EQ (midi->ticksPerBeat, 960);
        // Kept for tests that check the meta track after the call.
        metaTrack = midi->tracks[0];
        return midi->tracks[1];
    }

    static juce::AlertWindow* openAlert()
    {
        // Null if nothing is modal or if the modal component is no alert window.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    static void closeAlert()
    {
        // The first pump lets an alert that is still queued appear; the one after the exit lets
        // its dismissal finish.
        lyrax::test::pumpMessages (20);
        if (auto* alert = openAlert())
            alert->exitModalState (0);
        lyrax::test::pumpMessages (20);
    }

    // The folder comes first because the target, the settings and the store are built from its
    // path, and it goes last, after their use of it.
    lyrax::test::ScopedTemporaryFolder folder;
    const juce::File target = folder.getChildFile ("export.mid");
    juce::String trackName { "Drums" };
    AppSettings settings { folder.getChildFile ("settings.xml") };
    DrumMidi::MappingStore store { folder.getChildFile ("presets") };
    PitchModel model;
    lyrax::test::RecordingDocController owner;
    PlayHeadState playHead;
    lyrax::test::AraTimelineHost ara;
    SongDataModelAra araSong;
    SongModelNonAra nonAraSong;
    std::vector<MidoEvent> metaTrack;
};

/** The mapping with the kick on 24 (snare 26, closed hi-hat 30). */
const DrumMidi::Mapping& kickOn24()
{
    const auto& mapping = DrumMidi::BuiltInMappings()[1];
    // The mapping is taken by its position in the list, so this check tells a reordered list from
    // a broken export.
    EXPECT_EQ (mapping.notes[0], 24);
    return mapping;
}

/** The tests whose alerts come to the front: they run alone on the display. */
class TrackMidiExportXDisplay : public TrackMidiExportTest
{
};

// The parameter picks the writer: true for ARA, false for the other one.
class TrackMidiExportWriters : public TrackMidiExportTest, public ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_P (TrackMidiExportWriters, WritesMappedHitsOfEveryClipAtTheirSongTicks)
{
    const auto araMode = GetParam();
    // The literal is split because b and e are hexadecimal digits and would otherwise be read as
    // part of the \x9c escape. The slashes and the umlaut must reach the track name unchanged.
    trackName = juce::String (juce::CharPointer_UTF8 ("Drums/../\xc3\x9c"
                                                      "ber"));
    selectMapping (kickOn24());

    // Given in reverse time order; the second clip plays its audio from 0.5 s.
    addClip ("verse", 3.0, 3.0, 0.0, true, { { 36, 0.5f, 0.75f, 0.5f }, { 42, 1.0f, 1.25f, 0.25f } });
    // The mapping has no place for note 37, which must come through as 37 and be counted in the
    // log. The velocity 0.001 would round to 0 and has to be raised to 1.
    addClip ("intro", 1.0, 2.0, 0.5, true, { { 36, 0.75f, 1.0f, 1.0f }, { 37, 1.0f, 1.25f, 0.75f }, { 38, 1.25f, 1.5f, 0.001f } });

    lyrax::test::ScopedLogCapture log;
    const auto track = exportNoteTrack (araMode);

    // The export spans the clips: 1 s to 6 s.
    const auto t = [] (double seconds) { return tickOf (seconds, 1.0); };
    // At 1.25 s the tick is (2.5 - 2) * 960 = 480. The clips were added in reverse, so the order
    // here shows that events are sorted by time, with a note-off ahead of the note-on at the same
    // tick. Velocities are scaled by 127: 0.75 gives 95.25, written as 95, and 0.25 gives 31.75,
    // written as 32.
    const std::vector<Expected> expected {
        { t (1.25), true, drums, 24, 127 },
        { t (1.5), false, drums, 24, 0 },
        { t (1.5), true, drums, 37, 95 },
        { t (1.75), false, drums, 37, 0 },
        { t (1.75), true, drums, 26, 1 },
        { t (2.0), false, drums, 26, 0 },
        { t (3.5), true, drums, 24, 64 },
        { t (3.75), false, drums, 24, 0 },
        { t (4.0), true, drums, 30, 32 },
        { t (4.25), false, drums, 30, 0 },
    };
    EXPECT_EQ (expectedOf (notesOf (track)), expected);

    ASSERT_FALSE (track.empty());
    EXPECT_EQ (track.front().type, "track_name");
    EXPECT_EQ (track.front().tick, 0);
    // Only the ARA writer names the track after the exported one; the other writes a fixed name.
    EXPECT_EQ (track.front().name, araMode ? juce::String (juce::CharPointer_UTF8 ("Drums/../\xc3\x9c"
                                                                                   "ber"))
                                           : "Lyrax midi");

    EXPECT_TRUE (log.contains ("Drum MIDI export preserved unsupported source notes: 1"));

    const auto hasKey = std::any_of (metaTrack.begin(), metaTrack.end(), [] (const auto& e) { return e.type == "key_signature"; });
    EXPECT_EQ (hasKey, araMode);
}

INSTANTIATE_TEST_SUITE_P (AraAndNonAra, TrackMidiExportWriters, ::testing::Bool(),
                          [] (const auto& writer) { return writer.param ? "Ara" : "NonAra"; });

TEST_F (TrackMidiExportTest, ExportsTheLoopWithNotesClippedToItsEdges)
{
    // The loop runs from 2 s to 4 s; the clip starts at 0 s.
    loop (2.0f, 4.0f);
    addClip ("take", 0.0, 8.0, 0.0, true,
             {
                 { 36, 1.0f, 1.5f },  // ends before the loop: left out
                 { 38, 1.5f, 2.0f },  // ends at the loop start: on and off there
                 { 42, 1.75f, 2.5f }, // starts before the loop: starts at its start
                 { 46, 3.5f, 4.5f },  // reaches beyond the end: ends there
                 { 49, 4.0f, 4.5f },  // starts at the loop end: left out
             });

    // The file starts at the loop's start, so 2.5 s becomes 0.5 * 1.5 * 960 = 720 ticks and the
    // loop's end 2880.
    const auto t = [] (double seconds) { return tickOf (seconds, 2.0); };
    const std::vector<Expected> expected {
        { t (2.0), true, drums, 38, 127 },
        { t (2.0), false, drums, 38, 0 },
        { t (2.0), true, drums, 42, 127 },
        { t (2.5), false, drums, 42, 0 },
        { t (3.5), true, drums, 46, 127 },
        { t (4.0), false, drums, 46, 0 },
    };
    EXPECT_EQ (expectedOf (notesOf (exportNoteTrack (false))), expected);
}

TEST_F (TrackMidiExportTest, KeepsPitchedNotesOnChannelOneAndCutsOverlapsOfOneKey)
{
    // This mapping would move a drum hit on 36 to 24. The notes below stay on 36, so it must not
    // touch a pitched track.
    selectMapping (kickOn24());
    addClip ("take", 0.0, 4.0, 0.0, false, { { 36, 0.5f, 1.5f, 0.5f }, { 36, 1.0f, 2.0f, 0.5f } });

    lyrax::test::ScopedLogCapture log;
    const auto t = [] (double seconds) { return tickOf (seconds, 0.0); };
    // The first note is cut at 1 s, where the second starts on the same key, by an added note-off.
    // Its own note-off at 1.5 s stays in the file, so two note-ons meet three note-offs.
    const std::vector<Expected> expected {
        { t (0.5), true, pitched, 36, 64 },
        { t (1.0), false, pitched, 36, 0 },
        { t (1.0), true, pitched, 36, 64 },
        { t (1.5), false, pitched, 36, 0 },
        { t (2.0), false, pitched, 36, 0 },
    };
    EXPECT_EQ (expectedOf (notesOf (exportNoteTrack (false))), expected);
    EXPECT_FALSE (log.lines().joinIntoString ("\n").contains ("unsupported"));
}

TEST_F (TrackMidiExportTest, NoteOnsCarryAVelocityOfOneAtLeast)
{
    struct Case
    {
        float velocity;
        int expected;
    };
    // A note-on with velocity 0 counts as a note-off in MIDI, so the lowest value written is 1. A
    // value of 0.5 / 127 scales to 0.5, rounds to 0 and is raised to 1. Infinity is handled like
    // NaN and gives 1, while the finite 2.0 is limited to 127.
    const Case cases[] {
        { 1.0f, 127 },
        { 0.5f, 64 }, // 63.5 rounds to even
        { 0.5f / 127.0f, 1 },
        { 0.0f, 1 },
        { -0.5f, 1 },
        { 2.0f, 127 },
        { notANumber, 1 },
        { std::numeric_limits<float>::infinity(), 1 },
    };

    std::vector<ClipNote> notes;
    // One note a second, each half a second long, keeps the results in the order of the cases and
    // avoids the cutting of overlaps on one key.
    for (size_t i = 0; i < std::size (cases); ++i)
        notes.push_back ({ 60, static_cast<float> (i), static_cast<float> (i) + 0.5f, cases[i].velocity });
    addClip ("take", 0.0, 10.0, 0.0, false, notes);

    const auto track = exporter (false).buildNoteTrack ({ 0.0, 10.0 }, DrumMidi::BuiltInMappings().front());
    std::vector<int> velocities;
    for (const auto* holder : track.sequence)
        if (holder->message.isNoteOn())
            velocities.push_back (holder->message.getVelocity());

    // isNoteOn() is false for a velocity of 0, so a note written that way would be missing here
    // and change the count.
    ASSERT_EQ (velocities.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (velocities[i], cases[i].expected) << "velocity " << cases[i].velocity;
}

TEST_F (TrackMidiExportTest, SkipsNotesWithoutNumericTimesAndEndsBackwardNotesWhereTheyStart)
{
    addClip ("take", 0.0, 4.0, 0.0, false,
             { { 60, notANumber, 1.0f }, { 61, 1.0f, notANumber }, { 62, 2.0f, 1.0f }, { 63, 3.0f, 3.5f } });

    const auto track = exporter (false).buildNoteTrack ({ 0.0, 4.0 }, DrumMidi::BuiltInMappings().front());
    std::vector<std::pair<int, double>> events;
    for (const auto* holder : track.sequence)
        if (holder->message.isNoteOnOrOff())
            events.emplace_back (holder->message.getNoteNumber(), holder->message.getTimeStamp());

    // Times in this sequence are seconds, not ticks yet. Notes 60 and 61 are left out for their
    // NaN start or end; note 62 would end at 1 s, before its start at 2 s, so both its events lie
    // at 2 s.
    const std::vector<std::pair<int, double>> expected { { 62, 2.0 }, { 62, 2.0 }, { 63, 3.0 }, { 63, 3.5 } };
    EXPECT_EQ (events, expected);
}

TEST_F (TrackMidiExportTest, NothingExportedLeavesTheTargetsBytesAsTheyWere)
{
    const juce::String oldBytes ("an older export");

    struct Case
    {
        const char* name;
        std::function<void (TrackMidiExportTest&)> arrange;
        bool araMode;
    };
    const Case cases[] {
        { "no clips", [] (TrackMidiExportTest&) {}, false },
        { "clips without results", [] (TrackMidiExportTest& t) { t.owner.clipNames[t.trackName] = { "Drums|gone" }; }, false },
        { "an empty loop", [] (TrackMidiExportTest& t) { t.loop (2.0f, 2.0f); }, false },
        { "a writer without a musical context",
          [] (TrackMidiExportTest& t) {
              // Nothing in the loop below selects a context again, so an ARA case added after this
              // one would run without a musical context too.
              t.araSong.selectMusicalContext (nullptr);
              t.addClip ("take", 0.0, 2.0, 0.0, true, { { 36, 0.5f, 0.6f } });
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one fixture, so the clips and the loop of the case before are removed
        // first. The target is written anew, so that its bytes can be compared after each failure.
        owner.clipNames.clear();
        playHead.isLooping = false;
        ASSERT_TRUE (target.replaceWithText (oldBytes));

        lyrax::test::ScopedLogCapture log;
        c.arrange (*this);
        const auto result = exporter (c.araMode).write (target);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName()));
        EXPECT_EQ (target.loadFileAsString(), oldBytes);
        // Exactly one line for each failed export, whichever step gave up.
        EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n").toStdString();
    }
}

TEST_F (TrackMidiExportTest, AFolderThatCannotBeMadeFailsWithTheReason)
{
    addClip ("take", 0.0, 2.0, 0.0, true, { { 36, 0.5f, 0.6f } });
    const auto blocker = folder.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    lyrax::test::ScopedLogCapture log;
    // The target's parent is an ordinary file, so no folder can be created in its place.
    const auto result = exporter (false).write (blocker.getChildFile ("export.mid"));

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("could not be made")) << result.getErrorMessage();
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

TEST_F (TrackMidiExportTest, AFileWithoutANameIsNotExported)
{
    // There is a note to export, so the failure can only come from the empty file path.
    addClip ("take", 0.0, 2.0, 0.0, true, { { 36, 0.5f, 0.6f } });
    lyrax::test::ScopedLogCapture log;

    EXPECT_TRUE (exporter (false).write (juce::File()).failed());
    // Unlike the exports above that find nothing to write, this one fails without a line in the
    // log.
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (TrackMidiExportXDisplay, ShowsAMappingWarningOnceUntilItChanges)
{
    // A pitched track: the mapping is looked up whatever the track holds.
    addClip ("take", 0.0, 2.0, 0.0, false, { { 60, 0.5f, 0.6f } });
    // Each step below builds a new exporter, so the memory of the last warning lies outside it. A
    // fresh id cannot match a warning remembered from elsewhere.
    const auto missing = "user.missing-" + juce::Uuid().toString();

    struct Step
    {
        juce::String selected; // a missing preset, or empty for General MIDI
        bool alert;
    };
    // A repeated id stays silent. The valid mapping in the third step clears the memory, so the
    // same id warns again in the fourth, and a different id warns at once.
    const Step steps[] { { missing, true }, { missing, false }, { {}, false }, { missing, true }, { missing + "-other", true } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.selected.toStdString());
        if (step.selected.isEmpty())
            selectMapping (DrumMidi::BuiltInMappings().front());
        else
            selectMissingMapping (step.selected);

        // A missing mapping is no failure: the export still succeeds, and the warning comes on top
        // of it.
        ASSERT_TRUE (exporter (false).write (target).wasOk());
        lyrax::test::pumpMessages (20);

        auto* alert = openAlert();
        ASSERT_EQ (alert != nullptr, step.alert);
        if (alert != nullptr)
        {
            EXPECT_EQ (alert->getName(), "Drum Mapping");
            // The window describes itself as its title, a full stop and its message.
            EXPECT_TRUE (alert->getDescription().contains (step.selected));
            EXPECT_TRUE (alert->getDescription().endsWith ("\n\nThis export uses \"General MIDI\"."));
            lyrax::test::saveScreenshot (*alert, "drum-mapping-alert");
        }
        // An alert left open would be found again in the next step and taken for a new one.
        closeAlert();
    }
}

TEST_F (TrackMidiExportXDisplay, ADamagedPresetFolderExportsGeneralMidiAndWarnsOnce)
{
    const auto presets = folder.getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory());
    // The JSON breaks off after the "preset" key, so the file cannot be parsed.
    ASSERT_TRUE (presets.getChildFile ("Mine.json").replaceWithText ("{ \"schemaVersion\": 1, \"preset\": "));
    selectMissingMapping ("user.mine");
    addClip ("take", 0.0, 2.0, 0.0, true, { { 36, 0.5f, 0.75f } });

    // The second export meets the same damage and must stay silent, but its notes are checked just
    // as in the first.
    for (const auto shown : { true, false })
    {
        const auto notes = notesOf (exportNoteTrack (false));
        ASSERT_FALSE (notes.empty());
        // The kick stays on 36, as General MIDI has it.
        EXPECT_EQ (notes.front().note, 36);
        lyrax::test::pumpMessages (20);
        EXPECT_EQ (openAlert() != nullptr, shown);
        closeAlert();
    }
}
