/*
 * Exports MIDI files from a song timeline fed by a simulated ARA host and compares the meta track
 * read back with expected raw bytes. The fixture hands the song a musical context with chosen
 * tempo, bar and key content, writes the file, parses it again and returns track 0 as pairs of
 * tick and bytes. The export turns the times of the notes it is given from seconds into ticks, so
 * the fixture keeps that sequence for the tests that check note positions. The last test calls the
 * key root conversion directly and needs no host.
 */
#include "model/timeline/ARAMetaTrackBuilder.h"
#include "model/timeline/SongDataModelAra.h"
#include "tests/model/timeline/AraTimelineFixture.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

using lyrax::test::araContent;
using lyrax::test::araKey;

namespace
{
using Bytes = std::vector<uint8_t>;

struct MetaEvent
{
    double tick;
    Bytes bytes;
    bool operator== (const MetaEvent& other) const { return tick == other.tick && bytes == other.bytes; }
};

// GoogleTest uses this operator to print mismatches. The cast to int matters: a uint8_t would be
// streamed as a character instead of a number.
std::ostream& operator<< (std::ostream& out, const MetaEvent& e)
{
    out << "{" << e.tick << ":";
    for (auto b : e.bytes)
        out << " " << std::hex << static_cast<int> (b) << std::dec;
    return out << "}";
}

// The last three bytes hold the microseconds per quarter note, high byte first: 0x07a120 is
// 500000, which is 60000000 / 120, and 0x0a2c2b is 666667 for 90 BPM.
const Bytes tempo120 { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 };
const Bytes tempo90 { 0xff, 0x51, 0x03, 0x0a, 0x2c, 0x2b };
// After the length byte come the numerator and the denominator as a power of two, so 0x02 stands
// for a quarter.
const Bytes fourFour { 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 };
const Bytes threeFour { 0xff, 0x58, 0x04, 0x03, 0x02, 0x01, 0x60 };
// The first data byte is a signed count of sharps, so 0x01 is one sharp and 0xfc is -4, four
// flats. The second is 0 for major and 1 for minor.
const Bytes gMajor { 0xff, 0x59, 0x02, 0x01, 0x00 };
const Bytes fMinor { 0xff, 0x59, 0x02, 0xfc, 0x01 };

// 120 BPM, with the second entry far beyond every export range of these tests.
const std::vector<arakit::ContentTempoEntry> steady120 { { 0.0, 0.0 }, { 100.0, 200.0 } };

/** A kick at each of the given times, 0.1 s long, on channel 10. */
juce::MidiMessageSequence kicksAt (std::initializer_list<double> seconds)
{
    juce::MidiMessageSequence notes;
    for (auto t : seconds)
    {
        // addEvent keeps the sequence sorted by time. With kicks more than 0.1 s apart, the
        // note-ons therefore sit at the even indices, which is why the tests read events 0 and 2.
        notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), t);
        notes.addEvent (juce::MidiMessage::noteOff (10, 36), t + 0.1);
    }
    notes.updateMatchedPairs();
    return notes;
}

class AraMidiWriter : public ::testing::Test
{
protected:
    /** Writes the file and reads its meta track back as (tick, bytes) events. */
    std::vector<MetaEvent> exportMeta (const arakit::host::MusicalContextContent& content,
                                       double start,
                                       double end,
                                       SongDataModel::MidiExportOptions options = {},
                                       juce::MidiMessageSequence notes = kicksAt ({}))
    {
        song.selectMusicalContext (ara.addContext (content));
        EXPECT_TRUE (song.WriteMidiWithMeta (file, notes, start, end, options));
        // The notes came in by value, so the caller's sequence stays in seconds. This copy is the
        // one place where a test can see the ticks.
        writtenNotes = notes;

        juce::FileInputStream stream (file);
        juce::MidiFile midi;
        EXPECT_TRUE (midi.readFrom (stream));
        EXPECT_EQ (midi.getNumTracks(), 2);
        EXPECT_EQ (midi.getTimeFormat(), options.ticksPerQuarterNote);

        std::vector<MetaEvent> events;
        // The end-of-track event belongs to the file format and not to the song, so it is dropped
        // here and no expected list has to name it.
        for (const auto* holder : *midi.getTrack (0))
            if (! holder->message.isEndOfTrackMetaEvent())
                events.push_back ({ holder->message.getTimeStamp(),
                                    Bytes (holder->message.getRawData(), holder->message.getRawData() + holder->message.getRawDataSize()) });
        return events;
    }

    lyrax::test::ScopedTemporaryFolder folder;
    const juce::File file = folder.getChildFile ("export.mid");
    // The host is declared before the song, so it is destroyed after it and the song never
    // outlives the context it has selected.
    lyrax::test::AraTimelineHost ara;
    SongDataModelAra song;
    juce::MidiMessageSequence writtenNotes;
};
} // namespace

TEST_F (AraMidiWriter, CountsNoteTicksFromTheExportStartOnTheHostsTempo)
{
    // At 120 BPM, 2.0 s is quarter 4 and 2.5 s is quarter 5. Counted from the start at quarter 4,
    // that gives ticks 0 and 960.
    const auto meta = exportMeta (araContent (steady120), 2.0, 10.0, {}, kicksAt ({ 2.0, 2.5 }));
    EXPECT_EQ (writtenNotes.getEventTime (0), 0.0);
    EXPECT_EQ (writtenNotes.getEventTime (2), 960.0);
    ASSERT_FALSE (meta.empty());
    EXPECT_EQ (meta[0], (MetaEvent { 0.0, tempo120 }));
}

TEST_F (AraMidiWriter, WritesTheTempoInForceAtTheStartAndTheChangesInsideTheRange)
{
    // 120 BPM, then 90 BPM from 4 s; the entry at 10 s lies after the end.
    const auto meta = exportMeta (araContent ({ { 0.0, 0.0 }, { 4.0, 8.0 }, { 10.0, 17.0 } }), 2.0, 9.0);
    // The second tempo follows from its neighbours: 9 quarters in 6 s is 90 BPM. It starts at
    // quarter 8, four quarters after the export start, so at tick 3840. Without bar signatures,
    // 4/4 is written at the start.
    const std::vector<MetaEvent> expected { { 0.0, tempo120 }, { 0.0, fourFour }, { 3840.0, tempo90 } };
    EXPECT_EQ (meta, expected);
}

TEST_F (AraMidiWriter, ATempoEntryExactlyAtTheStartIsTheOnlyTempoAtTickZero)
{
    const auto meta = exportMeta (araContent ({ { 0.0, 0.0 }, { 4.0, 8.0 }, { 10.0, 17.0 } }), 4.0, 9.0);
    const std::vector<MetaEvent> expected { { 0.0, tempo90 }, { 0.0, fourFour } };
    EXPECT_EQ (meta, expected);
}

TEST_F (AraMidiWriter, WritesSignaturesAndKeysAfterTheTempoAtOneTick)
{
    // The second signature and the second key both start at quarter 8, so at 8 × 960 = 7680 ticks.
    auto content = araContent (steady120, std::vector<arakit::ContentBarSignature> { { 4, 4, 0.0 }, { 3, 4, 8.0 } });
    content.keySignatures = std::vector<arakit::host::HostKeySignature> { araKey (1, { 0, 2, 4, 5, 7, 9, 11 }, 0.0),
                                                                          araKey (-1, { 0, 2, 3, 5, 7, 8, 10 }, 8.0) };
    const auto meta = exportMeta (content, 0.0, 10.0);
    const std::vector<MetaEvent> expected {
        { 0.0, tempo120 },
        { 0.0, fourFour },
        { 0.0, gMajor },
        { 7680.0, threeFour },
        { 7680.0, fMinor },
    };
    EXPECT_EQ (meta, expected);
}

TEST_F (AraMidiWriter, LeavesOutKeysWhenAskedAndFallsBackTo44WithoutBars)
{
    auto content = araContent (steady120);
    content.keySignatures = std::vector<arakit::host::HostKeySignature> { araKey (1, { 0, 2, 4, 5, 7, 9, 11 }) };
    SongDataModel::MidiExportOptions options;
    options.includeKeySignatures = false;
    options.startBar = 1;

    const auto meta = exportMeta (content, 0.0, 4.0, options);
    const std::vector<MetaEvent> expected { { 0.0, tempo120 }, { 0.0, fourFour } };
    EXPECT_EQ (meta, expected);
}

TEST_F (AraMidiWriter, PlacesTheNotesAtTheStartBar)
{
    // Start bar 3 in 3/4: two bars of three quarters before the notes.
    SongDataModel::MidiExportOptions options;
    options.startBar = 3;
    const auto meta = exportMeta (araContent (steady120, std::vector<arakit::ContentBarSignature> { { 3, 4, 0.0 } }), 0.0, 4.0,
                                  options, kicksAt ({ 0.0, 0.5 }));

    // Two bars of three quarters are 6 × 960 = 5760 ticks, and the second kick lies one quarter
    // later. Tempo and signature move along with the notes, so nothing is left at tick 0.
    EXPECT_EQ (writtenNotes.getEventTime (0), 5760.0);
    EXPECT_EQ (writtenNotes.getEventTime (2), 6720.0);
    const std::vector<MetaEvent> expected { { 5760.0, tempo120 }, { 5760.0, threeFour } };
    EXPECT_EQ (meta, expected);
}

TEST_F (AraMidiWriter, SkipsATinyFirstTempoIntervalAndTempiThatAreNotPositive)
{
    // The first two entries lie 1e-7 s apart; the tempo from 4 s to 6 s would be 0 BPM.
    const auto meta = exportMeta (araContent ({ { 0.0, 0.0 }, { 0.0000001, 0.001 }, { 4.0, 8.001 }, { 6.0, 8.001 }, { 8.0, 12.001 } }),
                                  0.0, 10.0);

    // The two usable intervals, up to 4 s and from 6 s to 8 s, both run at 120 BPM, so each tempo
    // written must lie near 500000 microseconds.
    for (const auto& event : meta)
        if (event.bytes[1] == 0x51)
        {
            const auto microseconds = (event.bytes[3] << 16) | (event.bytes[4] << 8) | event.bytes[5];
            EXPECT_GT (microseconds, 490000) << "no tempo from the tiny interval (600000 BPM)";
            EXPECT_LT (microseconds, 510000) << "no 0 BPM tempo";
        }
}

TEST_F (AraMidiWriter, RefusesToExportWithoutAMusicalContext)
{
    // A refused export must leave both of its outputs alone: no file appears, and the sequence is
    // not converted.
    auto notes = kicksAt ({ 1.0 });
    EXPECT_FALSE (song.WriteMidiWithMeta (file, notes, 0.0, 2.0, {}));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (notes.getEventTime (0), 1.0) << "the notes are left in seconds";
}

TEST (AraMetaTrackBuilder, MapsKeyRootsToSharpsOrFlats)
{
    using Builder = zelk::ARAMetaTrackBuilder;
    // Roots count fifths from C, and the second argument is true for major. A minor key takes
    // three off the root: A is 3 and gives 0, A flat is -4 and gives seven flats.
    EXPECT_EQ (Builder::keyRootToSfMi (0, true), std::make_pair (0, 0));
    EXPECT_EQ (Builder::keyRootToSfMi (1, true), std::make_pair (1, 0));
    EXPECT_EQ (Builder::keyRootToSfMi (-1, false), std::make_pair (-4, 1));
    EXPECT_EQ (Builder::keyRootToSfMi (3, false), std::make_pair (0, 1)) << "A minor";
    EXPECT_EQ (Builder::keyRootToSfMi (6, true), std::make_pair (6, 0)) << "F sharp major";
    EXPECT_EQ (Builder::keyRootToSfMi (-4, false), std::make_pair (-7, 1)) << "A flat minor";
}
