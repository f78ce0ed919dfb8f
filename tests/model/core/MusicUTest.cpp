/*
 * Checks the lookups that turn MIDI numbers and key names into display text or a choice of sharps
 * or flats. Input outside the known range gives an empty name, and an unmatched key name gives
 * sharps, so neither is reported as an error.
 */
#include "model/core/MusicU.h"

#include <gtest/gtest.h>

TEST (MusicU, NamesNotesWithSharpsOrFlats)
{
    struct Case
    {
        int note;
        int keyType;
        const char* expected;
    };
    // The octave is note / 12 - 1 and the name follows from note % 12: 70 gives octave 4 and step
    // 10, Bb.
    const Case cases[] = {
        { 60, 0, "C4" },
        { 61, 0, "C#4" },
        { 61, 1, "Db4" },
        { 21, 1, "A0" },
        { 108, 0, "C8" },
        { 0, 0, "C-1" },
        { 127, 1, "G9" },
        { 70, 2, "Bb4" },
        { 128, 0, "" },
        { -1, 1, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicU::MidiNoteToName (c.note, static_cast<MusicU::BasicKeyType> (c.keyType)), c.expected)
            << "note " << c.note << " key type " << c.keyType;
}

TEST (MusicU, FlatKeysAreMatchedExactly)
{
    for (const char* key : { "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb", "Dm", "Gm", "Cm", "Fm", "Bbm", "Ebm", "Abm" })
        EXPECT_EQ (MusicU::KeyTypeFromKeyName (key), MusicU::Flats) << key;
    // "bb" and "fm" differ from flat keys only in case, yet count as sharps.
    for (const char* key : { "D", "Bm", "bb", "C", "", "F#", "fm" })
        EXPECT_EQ (MusicU::KeyTypeFromKeyName (key), MusicU::Sharps) << key;
}

TEST (MusicU, NamesGeneralMidiPercussion)
{
    EXPECT_EQ (MusicU::GmPercussionName (35), "Acoustic Bass Drum");
    EXPECT_EQ (MusicU::GmPercussionName (36), "Bass Drum 1");
    EXPECT_EQ (MusicU::GmPercussionName (42), "Closed Hi-Hat");
    EXPECT_EQ (MusicU::GmPercussionName (46), "Open Hi-Hat");
    EXPECT_EQ (MusicU::GmPercussionName (49), "Crash Cymbal 1");
    EXPECT_EQ (MusicU::GmPercussionName (51), "Ride Cymbal 1");
    EXPECT_EQ (MusicU::GmPercussionName (81), "Open Triangle");
    // 34 and 82 lie just outside the named range of 35 to 81.
    EXPECT_EQ (MusicU::GmPercussionName (34), "");
    EXPECT_EQ (MusicU::GmPercussionName (82), "");
}
