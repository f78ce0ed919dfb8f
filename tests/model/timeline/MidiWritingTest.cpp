/*
 * Checks how a song without ARA is written to a MIDI file, from single meta events up to the bytes
 * on disk. Notes go in as seconds, and the export converts them in place to ticks counted from the
 * export start, while captured transport snapshots supply the tempo and signature changes of the
 * meta track. Several tests call the event builders or the file writer directly to reach their
 * limits. The others run the whole export and check the file, the caller's sequence, or that a
 * refused or failed write leaves the disk as it was.
 */
#include "model/timeline/MidiFileWriter.h"
#include "model/timeline/MidiMetaEvents.h"
#include "model/timeline/SongModelNonAra.h"
#include "tests/model/timeline/MakeSnapshot.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// Gives the whole message, including the 0xff, type and length bytes of a meta event, so results
// can be compared with the constants below.
Bytes bytesOf (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

Bytes fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

using lyrax::test::makeSnapshot;

/** A track name, then a kick and a closed hi-hat at 0.5 s that end at 0.6 s, on channel 10. */
juce::MidiMessageSequence drumNotes()
{
    // Events at equal times keep the order in which they were added. The tests rely on the
    // resulting indices: 0 is the name, 1 and 2 are the note-ons, 3 and 4 the note-offs.
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::textMetaEvent (3, "Drums"), 0.0);
    notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0.5);
    notes.addEvent (juce::MidiMessage::noteOn (10, 42, (juce::uint8) 80), 0.5);
    notes.addEvent (juce::MidiMessage::noteOff (10, 36), 0.6);
    notes.addEvent (juce::MidiMessage::noteOff (10, 42), 0.6);
    return notes;
}

struct MetaEvent
{
    double tick;
    Bytes bytes;
    bool operator== (const MetaEvent& other) const { return tick == other.tick && bytes == other.bytes; }
};

// Takes the time stamps as they are, so the track must already be in ticks.
std::vector<MetaEvent> metaEventsOf (const juce::MidiMessageSequence& track)
{
    std::vector<MetaEvent> events;
    for (const auto* holder : track)
        events.push_back ({ holder->message.getTimeStamp(), bytesOf (holder->message) });
    return events;
}

const Bytes fourFour { 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 };
const Bytes threeFour { 0xff, 0x58, 0x04, 0x03, 0x02, 0x01, 0x60 };
const Bytes tempo120 { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 };
const Bytes tempo90 { 0xff, 0x51, 0x03, 0x0a, 0x2c, 0x2b };
} // namespace

TEST (MidiWriting, WritesHeaderMetaTrackAndNotesTrackByteForByte)
{
    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("drums.mid");
    SongModelNonAra song;
    auto notes = drumNotes();

    ASSERT_TRUE (song.WriteMidiWithMeta (file, notes, 0.0, 1.0, {}));

    // The chunk lengths count everything after them up to and including the end-of-track event: 8
    // + 7 + 4 = 0x13 for the meta track and 0x1d for the notes. Delta times carry seven bits a
    // byte, so 0x87 0x40 is 7 × 128 + 64 = 960 and 0x81 0x40 is 192, the step from tick 960 to
    // 1152. An event with the same status byte as the one before it leaves that byte out.
    const Bytes expected {
        'M',
        'T',
        'h',
        'd',
        0,
        0,
        0,
        6,
        0,
        1,
        0,
        2,
        0x03,
        0xc0, // format 1, two tracks, 960 ticks
        'M',
        'T',
        'r',
        'k',
        0,
        0,
        0,
        0x13,
        0x00,
        0xff,
        0x58,
        0x04,
        0x04,
        0x02,
        0x01,
        0x60, // 4/4 at tick 0
        0x00,
        0xff,
        0x51,
        0x03,
        0x07,
        0xa1,
        0x20, // then 120 BPM
        0x00,
        0xff,
        0x2f,
        0x00,
        'M',
        'T',
        'r',
        'k',
        0,
        0,
        0,
        0x1d,
        0x00,
        0xff,
        0x03,
        0x05,
        'D',
        'r',
        'u',
        'm',
        's',
        0x87,
        0x40,
        0x99,
        0x24,
        0x64, // tick 960: kick
        0x00,
        0x2a,
        0x50, // running status: hi-hat
        0x81,
        0x40,
        0x89,
        0x24,
        0x00, // tick 1152: kick off
        0x00,
        0x2a,
        0x00,
        0x00,
        0xff,
        0x2f,
        0x00,
    };
    EXPECT_EQ (fileBytes (file), expected);

    // The caller's sequence now holds ticks.
    EXPECT_EQ (notes.getEventTime (1), 960.0);
    // At the default 120 BPM a second has 1920 ticks, so the note-offs at 0.6 s land on tick 1152.
    EXPECT_EQ (notes.getEventTime (3), 1152.0);
}

TEST (MidiWriting, CountsTicksFromTheStartOfTheExportRange)
{
    lyrax::test::ScopedTemporaryFolder folder;
    SongModelNonAra song;
    auto notes = drumNotes();
    // The start at 0.25 s is tick 480, and each event moves back by that much: 960 becomes 480 and
    // 1152 becomes 672. The track name at 0 s ends up before the range and keeps its negative tick
    // in the caller's sequence.
    ASSERT_TRUE (song.WriteMidiWithMeta (folder.getChildFile ("late.mid"), notes, 0.25, 1.0, {}));

    // llround (2 × t × 960) − llround (2 × 0.25 × 960)
    EXPECT_EQ (notes.getEventTime (1), 480.0);
    EXPECT_EQ (notes.getEventTime (3), 672.0);
    EXPECT_EQ (notes.getEventTime (0), -480.0);
}

TEST (MidiWriting, MetaTrackFollowsTempoAndSignatureChanges)
{
    // 120 BPM in 4/4 for two bars, then 90 BPM in 3/4 from bar 3 at 4 s (quarter note 8).
    SongModelNonAra song;
    // The second snapshot was taken 0.75 quarters into its bar. At 90 BPM that is 0.5 s, so the
    // change is dated back from 4.5 s to the bar start at 4 s, quarter 8, which is tick 7680.
    song.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                       makeSnapshot (4.5, 8.75, 8.0, 90.0, 3, 4, 3) });
    juce::MidiMessageSequence meta;
    // The second argument is the export start in ticks, which is taken off the position of each
    // later change.
    song.buildMidiTempoAndTimeSigMeta (meta, 0);

    const std::vector<MetaEvent> expected { { 0.0, fourFour }, { 0.0, tempo120 }, { 7680.0, threeFour }, { 7680.0, tempo90 } };
    EXPECT_EQ (metaEventsOf (meta), expected);

    // From an export start of 1 s on, the changes move 1920 ticks earlier.
    juce::MidiMessageSequence shifted;
    song.buildMidiTempoAndTimeSigMeta (shifted, 1920);
    const std::vector<MetaEvent> expectedShifted { { 0.0, fourFour }, { 0.0, tempo120 }, { 5760.0, threeFour }, { 5760.0, tempo90 } };
    EXPECT_EQ (metaEventsOf (shifted), expectedShifted);

    // Changes at or before the export start are not repeated.
    juce::MidiMessageSequence late;
    song.buildMidiTempoAndTimeSigMeta (late, 7680);
    const std::vector<MetaEvent> expectedLate { { 0.0, fourFour }, { 0.0, tempo120 } };
    EXPECT_EQ (metaEventsOf (late), expectedLate);
}

TEST (MidiWriting, ALaterEventOfTheSameKindAtTheSameTickReplacesTheEarlier)
{
    // 3/4 from 4 s and 5/4 from 0.2 ms later: both round to tick 7680, the later wins.
    SongModelNonAra song;
    // The 0.2 ms between the last two snapshots are about 0.4 ticks, too little to reach the next
    // tick. The tempo stays at 120 BPM throughout, so no second tempo event is expected.
    song.SetCapturedTransportEvents ({ makeSnapshot (0.0, 0.0, 0.0, 120.0, 4, 4, 1),
                                       makeSnapshot (4.0, 8.0, 8.0, 120.0, 3, 4, 3),
                                       makeSnapshot (4.0002, 8.0, 8.0, 120.0, 5, 4, 3) });
    juce::MidiMessageSequence meta;
    song.buildMidiTempoAndTimeSigMeta (meta, 0);

    const std::vector<MetaEvent> expected { { 0.0, fourFour }, { 0.0, tempo120 }, { 7680.0, { 0xff, 0x58, 0x04, 0x05, 0x02, 0x01, 0x60 } } };
    EXPECT_EQ (metaEventsOf (meta), expected);
}

// The tempo field has 24 bits, so values are held between 1 and 0xffffff microseconds a quarter.
// The slowest exact tempo is therefore just under 3.6 BPM. A tempo that is zero, negative or not
// finite has no such value and yields no event.
TEST (MidiWriting, TempoBytesNeverWrap)
{
    struct Case
    {
        double bpm;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        { 120.0, tempo120 },
        { 90.0, tempo90 },                                     // 666667 µs
        { 3.6, Bytes { 0xff, 0x51, 0x03, 0xfe, 0x50, 0x2b } }, // 16666667 µs still fits
        { 3.5, Bytes { 0xff, 0x51, 0x03, 0xff, 0xff, 0xff } }, // 17142857 µs is clamped
        { 1e-9, Bytes { 0xff, 0x51, 0x03, 0xff, 0xff, 0xff } },
        { 1e9, Bytes { 0xff, 0x51, 0x03, 0x00, 0x00, 0x01 } }, // rounds to 0, clamped to 1
        { 0.0, std::nullopt },
        { -120.0, std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { std::numeric_limits<double>::infinity(), std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto event = lyrax::MidiMetaEvents::tempo (c.bpm);
        // This has to be an ASSERT: on a mismatch the test must stop before the code below
        // dereferences an empty optional.
        ASSERT_EQ (event.has_value(), c.expected.has_value()) << c.bpm;
        if (event.has_value())
        {
            EXPECT_EQ (bytesOf (*event), *c.expected) << c.bpm;
        }
    }
}

TEST (MidiWriting, TimeSignatureBytesEncodeTheDenominatorAsAPowerOfTwo)
{
    struct Case
    {
        int numerator, denominator;
        uint8_t nn, dd;
    };
    // A denominator that is no power of two takes the next higher one, so 7/3 is stored with
    // exponent 2, as 7/4. Zero gives exponent 0, and the exponent stops at 30, the largest power
    // of two an int can hold. The numerator is held between 1 and 255 to fit its byte.
    const Case cases[] = {
        { 4, 4, 4, 2 },
        { 6, 8, 6, 3 },
        { 3, 1, 3, 0 },
        { 2, 2, 2, 1 },
        { 5, 0, 5, 0 },
        { 7, 3, 7, 2 },
        { 9, 64, 9, 6 },
        { 300, 4, 255, 2 },
        { 0, 4, 1, 2 },
        { 4, std::numeric_limits<int>::max(), 4, 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (lyrax::MidiMetaEvents::timeSignature (c.numerator, c.denominator)),
                   (Bytes { 0xff, 0x58, 0x04, c.nn, c.dd, 0x01, 0x60 }))
            << c.numerator << "/" << c.denominator;
}

TEST (MidiWriting, ReplacesALongerExistingFileWhole)
{
    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("export.mid");
    // The old file is far longer than the export, so bytes left over from it would show up in the
    // size check below.
    ASSERT_TRUE (file.replaceWithData (juce::String::repeatedString ("x", 4096).toRawUTF8(), 4096));

    SongModelNonAra song;
    auto notes = drumNotes();
    ASSERT_TRUE (song.WriteMidiWithMeta (file, notes, 0.0, 1.0, {}));
    // A header chunk of 14 bytes, then for each of the two tracks 8 bytes of chunk header and its
    // data, 78 bytes in all.
    EXPECT_EQ (file.getSize(), 14 + 8 + 0x13 + 8 + 0x1d);

    juce::FileInputStream in (file);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    EXPECT_EQ (readBack.getNumTracks(), 2);
    EXPECT_EQ (readBack.getTimeFormat(), 960);
}

TEST (MidiWriting, AFailedWriteIsReportedAndLeavesNothingBehind)
{
    lyrax::test::ScopedTemporaryFolder folder;
    SongModelNonAra song;

    {
        // Each attempt gets fresh notes, because an export may already have turned the times into
        // ticks. The missing parent folder must not be created on the way.
        auto notes = drumNotes();
        EXPECT_FALSE (song.WriteMidiWithMeta (folder.getChildFile ("missing/drums.mid"), notes, 0.0, 1.0, {}));
        EXPECT_FALSE (folder.getChildFile ("missing").exists());
    }
    {
        auto notes = drumNotes();
        const auto subfolder = folder.getChildFile ("a-folder.mid");
        ASSERT_TRUE (subfolder.createDirectory());
        EXPECT_FALSE (song.WriteMidiWithMeta (subfolder, notes, 0.0, 1.0, {}));
        EXPECT_TRUE (subfolder.isDirectory());
    }

    // Writes that fail part-way (the file size limit stands in for a full disk) keep the
    // existing file as it was and leave no temporary file.
    const auto file = folder.getChildFile ("existing.mid");
    ASSERT_TRUE (file.replaceWithText ("the previous export"));

    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call returns an error instead, as it does on a full disk.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // The complete file would take 78 bytes, so a limit of 40 stops it part-way. Just the soft
    // limit is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 40;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    auto notes = drumNotes();
    const auto written = song.WriteMidiWithMeta (file, notes, 0.0, 1.0, {});

    // The limit applies to the whole process, so it is put back before the checks, whose own
    // output might go to a file.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), "the previous export");
    // The two entries are the subfolder from above and the existing file. Hidden files are left
    // out of this count, so the next line searches for them separately.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST (MidiWriting, RefusesAResolutionTheHeaderCannotHold)
{
    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("resolution.mid");
    // The header keeps the resolution in 15 bits, as the top bit of that field selects SMPTE time
    // instead. That makes 32767 the highest value and 32768 the first one that no longer fits.
    for (const auto ticks : { 0, -960, 32768 })
        EXPECT_FALSE (lyrax::MidiFileWriter::write (file, {}, {}, ticks).wasOk()) << ticks;
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (lyrax::MidiFileWriter::write (file, {}, {}, 32767).wasOk());
}

// Found by fuzzing: extreme times overflowed the 64-bit ticks, and ticks beyond 32 bits
// reached JUCE's writer. Ticks saturate, and the writer refuses what a file cannot hold.
TEST (MidiWriting, RefusesTimesBeyondWhatTheFileCanHoldAndWritesNothing)
{
    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("far.mid");

    struct Case
    {
        const char* what;
        double noteSeconds, start;
    };

    // The last case is an ordinary finite time: 1.2e6 s × 1920 is 2304000000 ticks, above 2^31 =
    // 2147483648. The others are so extreme, or not numbers at all, that the conversion to ticks
    // itself has to cope with them.
    for (const auto& c : { Case { "a note at 1e300 s", 1e300, 0.0 },
                           Case { "an export from -1e300 s", 1.0, -1e300 },
                           Case { "a note at an infinite time", std::numeric_limits<double>::infinity(), 0.0 },
                           Case { "a note at a time that is not a number", std::numeric_limits<double>::quiet_NaN(), 0.0 },
                           Case { "a note past 2^31 ticks", 1.2e6, 0.0 } })
    {
        SongModelNonAra song; // 120 BPM: 1920 ticks a second
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), c.noteSeconds);
        EXPECT_FALSE (song.WriteMidiWithMeta (file, notes, c.start, 0.0, {})) << c.what;
        EXPECT_FALSE (file.exists()) << c.what;
    }

    juce::MidiMessageSequence meta;
    meta.addEvent (lyrax::MidiMetaEvents::timeSignature (4, 4), 0.0);
    // Delta times have at most four bytes of seven bits, so 0x0fffffff is the longest step. This
    // event lies one tick beyond it, although its absolute tick would easily fit 32 bits.
    meta.addEvent (lyrax::MidiMetaEvents::timeSignature (3, 4), 0x0fffffff + 1.0);
    EXPECT_EQ (lyrax::MidiFileWriter::write (file, meta, {}, 960).getErrorMessage(),
               "Could not write the MIDI file " + file.getFullPathName().quoted()
                   + ": its events reach beyond the longest time a MIDI file can hold.")
        << "a step longer than the file's 28-bit delta times";
    EXPECT_FALSE (file.exists());
}

// JUCE's writer measures each delta from the previous tick, even a negative one: a note
// before the export range would push every later note back.
TEST (MidiWriting, NotesBeforeTheExportRangeAreWrittenAtItsStart)
{
    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("early.mid");

    SongModelNonAra song;
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0.5);
    notes.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), 1.5);
    // Counted from the start at 1 s, the notes fall on ticks -960 and 960. The first is raised to
    // 0 in the file, and the second must keep its place.
    ASSERT_TRUE (song.WriteMidiWithMeta (file, notes, 1.0, 2.0, {}));

    juce::FileInputStream in (file);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    const auto* track = readBack.getTrack (1);
    ASSERT_NE (track, nullptr);
    // The track that is read back may also hold an end-of-track event, so the count is checked as
    // a minimum.
    ASSERT_GE (track->getNumEvents(), 2);
    EXPECT_EQ (track->getEventPointer (0)->message.getTimeStamp(), 0.0);
    EXPECT_EQ (track->getEventPointer (1)->message.getTimeStamp(), 960.0);
}
