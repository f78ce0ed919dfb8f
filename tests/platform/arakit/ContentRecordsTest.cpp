// The interface layout of the note record and the meaning of content update scopes.

#include "platform/arakit/ContentRecords.h"
#include "platform/arakit/ContentUpdateScopes.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace arakit;

TEST (ContentNote, Has44BytesIn4BytePackingWithTheInterfaceOffsets)
{
    // Three 4-byte fields and four 8-byte doubles make 12 + 32 = 44. With the usual 8-byte
    // alignment of doubles, startPosition would move from 12 to 16 and the size would grow to 48.
    EXPECT_EQ (sizeof (ContentNote), 44u);
    EXPECT_EQ (alignof (ContentNote), 4u);
    EXPECT_EQ (offsetof (ContentNote, frequency), 0u);
    EXPECT_EQ (offsetof (ContentNote, pitchNumber), 4u);
    EXPECT_EQ (offsetof (ContentNote, volume), 8u);
    EXPECT_EQ (offsetof (ContentNote, startPosition), 12u);
    EXPECT_EQ (offsetof (ContentNote, attackDuration), 20u);
    EXPECT_EQ (offsetof (ContentNote, noteDuration), 28u);
    EXPECT_EQ (offsetof (ContentNote, signalDuration), 36u);
}

TEST (ContentNote, TheInvalidNoteHasNoFrequencyAndTheSmallestPitchNumber)
{
    EXPECT_EQ (invalidContentNote.frequency, 0.0f);
    // Written as a subtraction because 2147483648 does not fit in an int, so the smallest int
    // cannot be written as one negated int literal.
    EXPECT_EQ (invalidContentNote.pitchNumber, -2147483647 - 1);
    EXPECT_EQ (invalidContentNote.volume, 0.0f);
    // The doubles of a 4-byte packed record may lie off their alignment: they are read
    // as values, since binding a reference (as EXPECT_EQ does) to one is undefined.
    EXPECT_EQ (double { invalidContentNote.startPosition }, 0.0);
    EXPECT_EQ (double { invalidContentNote.noteDuration }, 0.0);
}

TEST (ContentTypes, KeepTheValuesOfTheInterface)
{
    EXPECT_EQ (static_cast<int> (ContentType::notes), 10);
    EXPECT_EQ (static_cast<int> (ContentType::tempoEntries), 20);
    EXPECT_EQ (static_cast<int> (ContentType::barSignatures), 21);
    // Goes through the trait that maps a record type to its content type, so the mapping is
    // checked along with the number.
    EXPECT_EQ (static_cast<int> (ContentTypeOf<ContentKeySignature>::value), 42);
    EXPECT_EQ (static_cast<int> (ContentGrade::detected), 1);
}

TEST (ContentUpdateScopes, EachFlagSaysThatOneAspectRemainsUnchanged)
{
    struct Case
    {
        std::uint32_t flags;
        bool samples, notes, timing, tuning, harmonics;
    };
    // A set bit means unchanged, so each expectation is the inverse of its bit. 0x1d is 11101 in
    // binary: only bit 1 is clear, and only the notes are affected. The last row sets bits 2 and
    // 4, which spares timing and harmonics.
    const Case cases[] = {
        { 0x00, true, true, true, true, true },      // everything changed
        { 0x1d, false, true, false, false, false },  // only the notes
        { 0x1e, true, false, false, false, false },  // only the signal
        { 0x1f, false, false, false, false, false }, // nothing
        { 0x04 | 0x10, true, true, false, true, false },
    };

    for (const auto& c : cases)
    {
        const ContentUpdateScopes scopes (c.flags);
        // Adds the flags of the current row to a failure message, which would otherwise not tell
        // which case failed.
        SCOPED_TRACE (c.flags);
        EXPECT_EQ (scopes.affectSamples(), c.samples);
        EXPECT_EQ (scopes.affectNotes(), c.notes);
        EXPECT_EQ (scopes.affectTiming(), c.timing);
        EXPECT_EQ (scopes.affectTuning(), c.tuning);
        EXPECT_EQ (scopes.affectHarmonics(), c.harmonics);
    }

    EXPECT_EQ (ContentUpdateScopes (0xffu).getFlags(), 0x1fu) << "unknown bits are dropped";
    // Adding scopes keeps only the bits set in both, because an aspect is unchanged only if
    // neither change touched it: 0x1d & 0x1e = 0x1c. An OR would give 0x1f, which means that
    // nothing changed.
    EXPECT_EQ ((ContentUpdateScopes (0x1d) + ContentUpdateScopes (0x1e)).getFlags(), 0x1cu) << "two changes affect both aspects";
    EXPECT_EQ (ContentUpdateScopes::nothingIsAffected().getFlags(), 0x1fu);
}
