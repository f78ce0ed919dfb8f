/*
 * These tests pin down the binary block that holds one audio-to-pitch result, in both directions.
 * Results built by hand are written and compared byte for byte or read back, while stored blocks
 * of versions 1 to 8 are read as their writers laid them out. A block is a count of named
 * matrices, the visible notes, the hidden notes and a run of fixed fields. The rest feeds the
 * reader damaged, shortened or fuzzed input and the writer a stream that refuses data. A rejected
 * block gives a null result, and a refused write gives false.
 */
#include "ara/PersistIO.h"
#include "tests/ara/support/ByteStreams.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lyrax::test::LittleEndianBytes;
using lyrax::test::MisreportedLengthStream;
using lyrax::test::RefusingOutputStream;
using lyrax::test::ScopedLogCapture;

namespace
{
// The version whose layout the writer produces, used wherever written bytes are read back.
constexpr int currentVersion = 8;

// Takes the width from the first row, so the list needs at least one row and no row may be longer
// than the first.
std::shared_ptr<Block2d<float>> matrixOf (std::initializer_list<std::initializer_list<float>> rows)
{
    const auto columns = static_cast<int32_t> (rows.begin()->size());
    auto matrix = std::make_shared<Block2d<float>> (static_cast<int32_t> (rows.size()), columns);
    int32_t r = 0;
    for (const auto& row : rows)
    {
        int32_t c = 0;
        for (auto value : row)
            matrix->at (r, c++) = value;
        ++r;
    }
    return matrix;
}

std::unique_ptr<NoteEvent> note (float start, float end, int number, float velocity, float amplitude)
{
    auto event = std::make_unique<NoteEvent>();
    event->startSecs = start;
    event->endSecs = end;
    event->note = number;
    event->velocity = velocity;
    event->amplitude = amplitude;
    return event;
}

/** Drum results with both matrices, a "note" and another matrix the block leaves out,
    two visible notes, no hidden list and every field set. */
std::shared_ptr<AAudioToPitch::OutputResults> drumResults()
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    results->isDrumResult = true;
    // Inserted before "onset" on purpose: the block lists the names in sorted order, not in the
    // order they were added.
    results->activations["velocity"] = matrixOf ({ { 0.25f, 0.5f }, { 1.0f, 0.0f } });
    results->activations["onset"] = matrixOf ({ { 0.125f, 0.75f }, { -1.0f, 3.0f } });
    results->activations["note"] = matrixOf ({ { 0.5f } });
    results->activations["spectrum"] = matrixOf ({ { 0.5f } });
    results->notes = std::make_shared<NoteEventList>();
    results->notes->events.push_back (note (0.5f, 0.625f, 36, 0.75f, 0.5f));
    results->notes->events.push_back (note (0.25f, 0.375f, 200, 1.0f, 0.25f)); // stored as its low byte
    results->noteThreshold = 0.375f;
    results->timelineStartSecs = 1.0;
    results->timelineEndSecs = 3.5;
    results->audioStartSecs = 0.25;
    results->audioEndSecs = 2.75;
    results->extraValue = 0.5f;
    results->extraIndex = -7;
    results->clipColour = 0xff336699u;
    results->clipLengthSecs = 10.0;
    // Set although the block has no place for it, so that the round trip can show it comes back
    // empty.
    results->classThresholdsUsed = std::array<float, 9> {};
    return results;
}

juce::MemoryBlock written (const AAudioToPitch::OutputResults& results)
{
    juce::MemoryOutputStream output;
    EXPECT_TRUE (PersistIO::writeAudioToPitchData (output, &results, false));
    return output.getMemoryBlock();
}

std::shared_ptr<AAudioToPitch::OutputResults> readBack (const juce::MemoryBlock& bytes, int version)
{
    // The stream reads the caller's block in place without copying it, which is enough because the
    // result is complete before this returns.
    juce::MemoryInputStream input (bytes, false);
    return PersistIO::readAudioToPitchResults (input, version);
}

std::vector<float> valuesOf (const Block2d<float>& matrix)
{
    return matrix.values;
}
} // namespace

TEST (PersistIO, WritesDrumResultsByteForByte)
{
    LittleEndianBytes expected;
    // The count covers the two matrices that are written, not the four that the results hold.
    expected.i32 (2);
    // A matrix is its zero-terminated name, rows, columns and then the values row by row, here as
    // 32-bit floats.
    expected.str ("onset").i32 (2).i32 (2).f32 (0.125f).f32 (0.75f).f32 (-1.0f).f32 (3.0f);
    expected.str ("velocity").i32 (2).i32 (2).f32 (0.25f).f32 (0.5f).f32 (1.0f).f32 (0.0f);
    expected.i64 (2);
    // One note takes 17 bytes: start, end, a single byte for the note number, velocity and
    // amplitude. Frames, pitch offsets and flags are not part of it.
    expected.f32 (0.5f).f32 (0.625f).i8 (36).f32 (0.75f).f32 (0.5f);
    // 200 does not fit a signed byte; its low byte reads as 200 - 256 = -56.
    expected.f32 (0.25f).f32 (0.375f).i8 (200 - 256).f32 (1.0f).f32 (0.25f);
    expected.i64 (0); // no hidden list
    expected.f32 (0.375f).f64 (1.0).f64 (3.5).f64 (0.25).f64 (2.75).f32 (0.5f).i32 (-7).u32 (0xff336699u);
    expected.boolean (true).f64 (10.0);

    EXPECT_EQ (written (*drumResults()), expected.block());
}

TEST (PersistIO, AnEmptyResultTakesTheSmallestBlockSize)
{
    const AAudioToPitch::OutputResults empty;
    // An empty block is 4 bytes of matrix count, two note counts of 8 bytes and 57 bytes of
    // fields, 77 together. Version 5 lacks the drum flag and the clip length, 1 + 8 bytes, which
    // leaves 68.
    EXPECT_EQ (static_cast<int> (written (empty).getSize()), PersistIO::smallestBlockSize (currentVersion));
    EXPECT_EQ (PersistIO::smallestBlockSize (6), 77);
    EXPECT_EQ (PersistIO::smallestBlockSize (5), 68);

    juce::MemoryOutputStream output;
    // Without results the writer must fail before its first byte, so that the caller's stream is
    // left as it was.
    EXPECT_FALSE (PersistIO::writeAudioToPitchData (output, nullptr, false));
    EXPECT_EQ (output.getDataSize(), 0u);
}

TEST (PersistIO, TheDrumFlagDecidesWhichMatricesAreWritten)
{
    struct Case
    {
        bool drum;
        std::vector<std::string> held;    // names holding a matrix
        std::vector<std::string> missing; // names holding none
        std::vector<std::string> written;
    };
    // Drum results keep "onset" and "velocity", others keep "note" alone. A name without a matrix
    // is left out and must not be counted either, or the reader would look for a matrix that is
    // not there.
    const Case cases[] = {
        { true, { "onset" }, {}, { "onset" } },
        { true, { "velocity", "onset" }, {}, { "onset", "velocity" } },
        { true, { "onset" }, { "velocity" }, { "onset" } },
        { true, { "note" }, {}, {} },
        { false, { "note", "onset", "velocity", "spectrum" }, {}, { "note" } },
        { false, { "onset" }, { "note" }, {} },
    };
    for (const auto& c : cases)
    {
        AAudioToPitch::OutputResults results;
        results.isDrumResult = c.drum;
        for (const auto& name : c.held)
            results.activations[name] = matrixOf ({ { 0.5f } });
        for (const auto& name : c.missing)
            results.activations[name] = nullptr;

        const auto bytes = written (results);
        juce::MemoryInputStream input (bytes, false);
        // Reads the leading count directly, so that a wrong count is reported on its own and not
        // just as a failed read.
        EXPECT_EQ (input.readInt(), static_cast<int> (c.written.size()));

        const auto read = readBack (bytes, currentVersion);
        ASSERT_NE (read, nullptr);
        std::vector<std::string> names;
        for (const auto& [name, matrix] : read->activations)
            names.push_back (name);
        EXPECT_EQ (names, c.written);
    }
}

TEST (PersistIO, ByteValuesAreClampedRoundedHalfToEvenAndReadAsFractionsOf255)
{
    AAudioToPitch::OutputResults results;
    // Values are limited to 0..1, multiplied by 255 and rounded: 0.5 gives 127.5 and becomes the
    // even 128, 0.25 gives 63.75 and becomes 64, 1.7 becomes 255, and both -0.2 and NaN become 0.
    results.activations["note"] =
        matrixOf ({ { -0.2f, 0.5f, 1.7f, std::numeric_limits<float>::quiet_NaN(), 0.25f, 1.0f } });
    const auto bytes = written (results);

    // Matrix count, "note" and its zero byte, rows and columns come first.
    const auto* data = static_cast<const juce::uint8*> (bytes.getData()) + 4 + 5 + 4 + 4;
    EXPECT_EQ (std::vector<int> (data, data + 6), (std::vector<int> { 0, 128, 255, 0, 64, 255 }));

    const auto read = readBack (bytes, currentVersion);
    ASSERT_NE (read, nullptr);
    // The expected values multiply by 1/255 as the reader does. Dividing by 255 could differ in
    // the last bit, and the comparison is exact.
    EXPECT_EQ (valuesOf (*read->activations.at ("note")),
               (std::vector<float> { 0.0f, 128.0f * (1.0f / 255.0f), 1.0f, 0.0f, 64.0f * (1.0f / 255.0f), 1.0f }));
}

TEST (PersistIO, RoundTripsEveryStoredFieldAndLeavesTheRestAtTheirDefaults)
{
    auto original = drumResults();
    original->hiddenNotes = std::make_shared<NoteEventList>();
    original->hiddenNotes->events.push_back (note (3.0f, 3.125f, -5, 0.125f, 0.0625f));
    // These three fields are not stored. They get values other than their defaults so that the
    // checks below can tell a lost field from a default one.
    original->notes->events.front()->startFrame = 12;
    original->notes->events.front()->pitchOffsets = { 1, 2 };
    original->notes->events.front()->reservedFlag1 = true;

    const auto read = readBack (written (*original), currentVersion);
    ASSERT_NE (read, nullptr);

    EXPECT_EQ (valuesOf (*read->activations.at ("onset")), valuesOf (*original->activations.at ("onset")));
    EXPECT_EQ (valuesOf (*read->activations.at ("velocity")), valuesOf (*original->activations.at ("velocity")));
    EXPECT_EQ (read->activations.size(), 2u);

    ASSERT_EQ (read->notes->size(), 2u);
    const auto& first = *read->notes->events[0];
    EXPECT_EQ (first.startSecs, 0.5f);
    EXPECT_EQ (first.endSecs, 0.625f);
    EXPECT_EQ (first.note, 36);
    EXPECT_EQ (first.velocity, 0.75f);
    EXPECT_EQ (first.amplitude, 0.5f);
    EXPECT_EQ (first.startFrame, 0);
    EXPECT_EQ (first.endFrame, 0);
    EXPECT_TRUE (first.pitchOffsets.empty());
    EXPECT_FALSE (first.reservedFlag1);
    EXPECT_EQ (read->notes->events[1]->note, 200 - 256);  // a byte of 0x80 or more reads negative
    EXPECT_EQ (read->notes->events[1]->startSecs, 0.25f); // stored order, not sorted
    EXPECT_EQ (read->notes->endSorted.size(), 2u);        // the visible list's end order is rebuilt
    // Rebuilt with the end order: both notes last 0.125 seconds, 0.625 - 0.5 and 0.375 - 0.25.
    EXPECT_EQ (read->notes->longestDurationSecs, 0.125f);

    ASSERT_EQ (read->hiddenNotes->size(), 1u);
    EXPECT_EQ (read->hiddenNotes->events[0]->note, -5);
    EXPECT_EQ (read->hiddenNotes->events[0]->amplitude, 0.0625f);
    EXPECT_TRUE (read->hiddenNotes->endSorted.empty()); // taken as read

    EXPECT_EQ (read->noteThreshold, 0.375f);
    EXPECT_EQ (read->timelineStartSecs, 1.0);
    EXPECT_EQ (read->timelineEndSecs, 3.5);
    EXPECT_EQ (read->audioStartSecs, 0.25);
    EXPECT_EQ (read->audioEndSecs, 2.75);
    EXPECT_EQ (read->extraValue, 0.5f);
    EXPECT_EQ (read->extraIndex, -7);
    EXPECT_EQ (read->clipColour, 0xff336699u);
    EXPECT_TRUE (read->isDrumResult);
    EXPECT_EQ (read->clipLengthSecs, 10.0);
    // The original had this set, so an empty value here shows that it is not stored.
    EXPECT_FALSE (read->classThresholdsUsed.has_value());
    EXPECT_EQ (read->reservedCount, 1);
}

// The blocks of tools/make_archive_fixtures.py: "note", "onset" and "velocity" matrices
// of 2 x 3 values, three visible notes and one hidden, and the fields below.
TEST (PersistIO, ReadsTheBlocksOfEveryVersionAsTheirWritersLaidThemOut)
{
    // Some values lie outside 0..1, so that the versions storing floats can be told from those
    // storing bytes: 1.5 survives as a float but comes back as 1.0 from a byte.
    const std::map<std::string, std::vector<float>> values {
        { "note", { 0.0f, 0.5f, 1.5f, -0.5f, 0.25f, 1.0f } },
        { "onset", { 0.125f, 0.75f, 0.0f, 1.0f, 0.5f, 0.375f } },
        { "velocity", { 0.25f, 0.5f, 0.625f, 0.875f, 1.0f, 0.0f } },
    };
    // The same values as bytes, limited to 0..1, times 255 and rounded: 0.375 gives 95.625 and is
    // stored as 96, 0.75 gives 191.25 and is stored as 191.
    const std::map<std::string, std::vector<int>> bytes {
        { "note", { 0, 128, 255, 0, 64, 255 } },
        { "onset", { 32, 191, 0, 255, 128, 96 } },
        { "velocity", { 64, 128, 159, 223, 255, 0 } },
    };

    for (int version = 1; version <= 8; ++version)
    {
        SCOPED_TRACE (version);
        const auto file = lyrax::test::testDataFile ("ara/block-v" + juce::String (version) + ".bin");
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));

        juce::MemoryInputStream input (data, false);
        const auto read = PersistIO::readAudioToPitchResults (input, version);
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (input.isExhausted()); // every byte taken, no more

        for (const auto& [name, expected] : values)
        {
            // Versions 1 to 4 store floats throughout, 5 and 6 store bytes throughout, and from 7
            // on "note" is in bytes while the other matrices are floats again.
            const bool floats = version < 5 || (version >= 7 && name != "note");
            std::vector<float> wanted;
            for (size_t i = 0; i < expected.size(); ++i)
                wanted.push_back (floats ? expected[i] : static_cast<float> (bytes.at (name)[i]) * (1.0f / 255.0f));
            // Three matrices are expected whatever the drum flag says: the flag limits what is
            // written, while the reader takes each matrix it finds.
            ASSERT_EQ (read->activations.count (name), 1u) << name;
            EXPECT_EQ (valuesOf (*read->activations.at (name)), wanted) << name;
        }

        ASSERT_EQ (read->notes->size(), 3u);
        EXPECT_EQ (read->notes->events[2]->note, 42);
        ASSERT_EQ (read->hiddenNotes->size(), 1u);
        EXPECT_EQ (read->hiddenNotes->events[0]->note, -128);
        EXPECT_EQ (read->noteThreshold, 0.375f);
        EXPECT_EQ (read->timelineEndSecs, 3.5);
        EXPECT_EQ (read->audioEndSecs, 2.75);
        EXPECT_EQ (read->clipColour, 0xff336699u);
        // Blocks before version 6 hold neither the drum flag nor the clip length, so both must
        // keep their defaults.
        EXPECT_EQ (read->isDrumResult, version >= 6);
        EXPECT_EQ (read->clipLengthSecs, version >= 6 ? 10.0 : 0.0);
    }
}

TEST (PersistIO, DamagedBlocksAreRejectedWithALogLine)
{
    const std::string dataError = "ERROR Reading ARA saved data!";
    const std::string rowError = "ERROR Reading ARA saved pitch data!";

    // The fields of a version-8 block, and the two empty note lists before them.
    const auto fields = [] (LittleEndianBytes bytes) {
        // These are the 57 bytes that end a block. They are appended even where the reader should
        // stop earlier, so that a rejection comes from the damage itself and not from missing
        // fields.
        bytes.f32 (0.1f).f64 (0).f64 (0).f64 (0).f64 (0).f32 (0).i32 (0).i32 (-1).boolean (false).f64 (0);
        return bytes;
    };
    const auto tail = [&] (LittleEndianBytes bytes) { return fields (bytes.i64 (0).i64 (0)); };
    const auto matrix = [] (int rows, int columns) {
        return LittleEndianBytes().i32 (1).str ("note").i32 (rows).i32 (columns);
    };
    // Claims one number of notes and stores another, which lets a case state a count that its
    // bytes do not back up.
    const auto visibleNotes = [&] (std::int64_t count, int stored) {
        auto bytes = LittleEndianBytes().i32 (0).i64 (count);
        for (int i = 0; i < stored; ++i)
            bytes.f32 (1).f32 (2).i8 (3).f32 (0.5f).f32 (1);
        return fields (bytes.i64 (0));
    };
    const std::vector<char> values (2000, 1);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        juce::int64 claimedLength; // -2: the true length
        std::string message;       // empty: accepted
    };
    // Up to 1000 rows are accepted, and a matrix with no rows or no columns passes whatever its
    // other size. 2 rows of 1 << 30 columns make 2^31 values, too many for a signed 32-bit
    // product. Note counts are taken from their low 32 bits: 0xffffffff reads as -1 and is
    // rejected, while 2^32 + 1 reads as 1. The 2 x 100 case claims 1000 bytes, so it passes the
    // size check and fails when its first row comes up short, hence the other message.
    const std::vector<Case> cases {
        { "1000 rows", tail (matrix (1000, 2).append (values.data(), 2000)).block(), -2, "" },
        { "no rows of the most columns", tail (matrix (0, std::numeric_limits<int>::max())).block(), -2, "" },
        { "rows without columns", tail (matrix (1000, 0)).block(), -2, "" },
        { "1001 rows", tail (matrix (1001, 2).append (values.data(), 2000)).block(), -2, dataError },
        { "negative rows", tail (matrix (-1, 2)).block(), -2, dataError },
        { "negative columns", tail (matrix (2, -3)).block(), -2, dataError },
        { "more values than bytes", tail (matrix (2, 1 << 30)).block(), -2, dataError },
        { "a name that runs to the end", LittleEndianBytes().i32 (1).append ("note", 4).block(), -2, dataError },
        { "sizes that run to the end", LittleEndianBytes().i32 (1).str ("note").i32 (2).block(), -2, dataError },
        { "values that run to the end", matrix (1, 2).append ("\1\1", 2).block(), -2, dataError },
        { "more matrices than bytes", tail (LittleEndianBytes().i32 (std::numeric_limits<int>::max())).block(), -2, dataError },
        { "no matrices for a negative count", tail (LittleEndianBytes().i32 (-5)).block(), -2, "" },
        { "a negative note count", visibleNotes (0xffffffffll, 0).block(), -2, dataError },
        { "more notes than bytes", visibleNotes (1 << 20, 1).block(), -2, dataError },
        { "a note count read by its low 32 bits", visibleNotes ((1ll << 32) + 1, 1).block(), -2, "" },
        { "a byte row that the stream does not deliver", tail (matrix (2, 100)).block(), 1000, rowError },
        { "a stream of unknown length", tail (matrix (1, 1).append ("\1", 1)).block(), -1, dataError },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedLogCapture log;
        // The claimed length is what the reader is told, while the bytes delivered stay those of
        // the case.
        MisreportedLengthStream input (c.data, c.claimedLength == -2 ? static_cast<juce::int64> (c.data.getSize())
                                                                     : c.claimedLength);
        const auto read = PersistIO::readAudioToPitchResults (input, currentVersion);
        if (c.message.empty())
        {
            EXPECT_NE (read, nullptr);
            EXPECT_TRUE (log.lines().isEmpty());
        }
        else
        {
            EXPECT_EQ (read, nullptr);
            // Exactly one line is expected, so a rejection must not be logged again on the way
            // out.
            EXPECT_EQ (log.lines(), juce::StringArray (c.message.c_str()));
        }
    }
}

TEST (PersistIO, ABlockCutShortIsRejectedOrLeavesItsStreamExhausted)
{
    auto results = drumResults();
    results->hiddenNotes = std::make_shared<NoteEventList>();
    results->hiddenNotes->events.push_back (note (3.0f, 3.125f, 40, 0.5f, 1.0f));
    const auto bytes = written (*results);
    // Taking the matrix count (4) and the two note counts (16) off the smallest block of 77 leaves
    // the 57 bytes of fields. This block has 191 bytes, so its fields start at 134.
    const auto fieldsStart = bytes.getSize() - static_cast<size_t> (PersistIO::smallestBlockSize (currentVersion) - 4 - 16);

    ScopedLogCapture log;
    int rejected = 0;
    // Tries each shorter length, from no bytes at all to one byte missing.
    for (size_t cut = 0; cut < bytes.getSize(); ++cut)
    {
        const juce::MemoryBlock prefix (bytes.getData(), cut);
        juce::MemoryInputStream input (prefix, false);
        const auto read = PersistIO::readAudioToPitchResults (input, currentVersion);
        // Short reads of a note count or of the fields are for the caller's stream to notice.
        EXPECT_TRUE (read == nullptr || input.isExhausted()) << cut;
        // The reader does not check the fields for length, so a cut inside them still gives a
        // result.
        if (cut >= fieldsStart)
        {
            EXPECT_NE (read, nullptr) << cut;
        }
        rejected += read == nullptr ? 1 : 0;
    }
    // Cuts from 134 on are accepted, so the rejections come from the 134 before it, and fewer than
    // 24 of those may be accepted.
    EXPECT_GT (rejected, static_cast<int> (fieldsStart) - 3 * 8); // all but cuts inside the three note counts
}

TEST (PersistIO, WritingStopsAtTheFirstRefusedWrite)
{
    const auto results = drumResults();
    const auto size = static_cast<juce::int64> (written (*results).getSize());
    // The last round refuses nothing within the block's length and is the one that must succeed,
    // which shows that the other failures come from the refusal.
    for (juce::int64 refuseFrom = 0; refuseFrom <= size; ++refuseFrom)
    {
        RefusingOutputStream output (refuseFrom);
        // Each limit falls on a different byte, so a write whose result was ignored would turn up
        // as a true where false is expected.
        EXPECT_EQ (PersistIO::writeAudioToPitchData (output, results.get(), false), refuseFrom == size) << refuseFrom;
        EXPECT_LE (static_cast<juce::int64> (output.written.getSize()), refuseFrom);
    }
}

// Inputs the fuzzer found, each with a leading byte that picked the reader's version.
TEST (PersistIO, ReadsTheDamagedBlocksFoundByFuzzingWithinTheirBytes)
{
    const auto files = lyrax::test::testDataFolder().getChildFile ("damaged/ara_result_block").findChildFiles (juce::File::findFiles, false, "*.bin");
    ASSERT_FALSE (files.isEmpty());
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ScopedLogCapture log;
        // Leaves out the leading byte, which belongs to the test input and not to the block.
        juce::MemoryInputStream input (static_cast<const char*> (data.getData()) + 1, data.getSize() - 1, false);
        // The remainder gives versions 0 to 9, one beyond each end of the range 1 to 8 that the
        // stored blocks cover.
        if (const auto read = PersistIO::readAudioToPitchResults (input, static_cast<juce::uint8> (data[0]) % 10))
        {
            juce::MemoryOutputStream output;
            // Whatever the reader accepts must also be fit for writing, so odd sizes or values
            // that got through are carried one step further.
            EXPECT_TRUE (PersistIO::writeAudioToPitchData (output, read.get(), false));
        }
    }
}
