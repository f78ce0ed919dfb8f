/*
 * Saves one set of analysis results as a binary block and reads such a block back. Writing and
 * reading follow the same order: matrix count, matrices, notes, hidden notes, then fixed fields.
 * Nothing in the block marks these parts, so writers, readers and smallestBlockSize must change
 * together. The version is not stored here: the caller hands it to the reader, which picks the
 * encoding by it, and what the writer produces needs version 7 or later. Stored counts are
 * compared with the bytes left before memory is set aside, and a failure gives false or a null
 * result.
 */
#include "ara/PersistIO.h"

#include "ara/ArchiveText.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace
{
constexpr const char* readError = "ERROR Reading ARA saved data!";
constexpr const char* byteRowError = "ERROR Reading ARA saved pitch data!";

// A matrix record without values: an empty name's zero byte, rows and columns.
constexpr juce::int64 smallestMatrixSize = 1 + 4 + 4;

// Notes go through a buffer of this many at a time.
constexpr int notesPerChunk = 1024;

// Versions up to 4 hold every matrix as floats, and versions 5 and 6 hold every one as bytes; from
// 7 on, "onset" and "velocity" are floats and the rest bytes. writeMatrix makes the same choice by
// name and has to agree with the last case.
bool isFloatEncoded (const std::string& name, int version)
{
    if (version < 5)
        return true;
    if (version < 7)
        return false;
    return name == "onset" || name == "velocity";
}

/** The value clamped to 0..1, times 255, rounded to the nearest integer with ties to
    even (independent of the floating-point rounding mode). Not a number counts as 0. */
juce::uint8 toByte (float value)
{
    const double clamped = value > 0.0f ? (value < 1.0f ? static_cast<double> (value) : 1.0) : 0.0;
    const double scaled = clamped * 255.0; // exact: a float times 255 fits a double
    double rounded = std::floor (scaled);
    const double fraction = scaled - rounded;
    // A tie goes to the even neighbour: 0.5 scales to 127.5, the floor 127 is odd, so the byte is
    // 128.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (rounded, 2.0) != 0.0))
        rounded += 1.0;
    return static_cast<juce::uint8> (rounded);
}

// Undoes toByte up to rounding: 0.5 was stored as 128 and comes back as about 0.502.
float fromByte (juce::uint8 byte)
{
    return static_cast<float> (byte) * (1.0f / 255.0f);
}

// Floats are stored little-endian on every platform. Copying with memcpy also lets the destination
// be unaligned, as it can be for the note fields at offsets 9 and 13.
void putFloat (char* destination, float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    std::memcpy (destination, &bits, sizeof (bits));
}

float getFloat (const char* source)
{
    juce::uint32 bits;
    std::memcpy (&bits, source, sizeof (bits));
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** What the stream has left to read. A stream that cannot tell its length cannot show
    that a count fits, so it counts as holding nothing more. */
juce::int64 bytesLeft (juce::InputStream& input)
{
    const auto total = input.getTotalLength();
    if (total < 0)
        return 0;
    return juce::jmax<juce::int64> (0, total - input.getPosition());
}

/** Reads `size` bytes; what the stream does not deliver reads as zeros, as the stream's
    own readers of single values give. */
void readOrZero (juce::InputStream& input, char* destination, int size)
{
    const int got = juce::jmax (0, input.read (destination, size));
    if (got < size)
        std::memset (destination + got, 0, static_cast<size_t> (size - got));
}

void readFloatRows (juce::InputStream& input, Block2d<float>& matrix)
{
    if (matrix.numRows == 0 || matrix.numCols == 0)
        return; // no value to read, however many rows or columns it claims

    std::vector<char> row (static_cast<size_t> (matrix.numCols) * 4);
    for (int32_t r = 0; r < matrix.numRows; ++r)
    {
        readOrZero (input, row.data(), static_cast<int> (row.size()));
        auto* values = matrix.getRow (r);
        for (int32_t c = 0; c < matrix.numCols; ++c)
            values[c] = getFloat (row.data() + 4 * c);
    }
}

bool readByteRows (juce::InputStream& input, Block2d<float>& matrix)
{
    if (matrix.numRows == 0 || matrix.numCols == 0)
        return true; // no value to read, however many rows or columns it claims

    std::vector<juce::uint8> row (static_cast<size_t> (matrix.numCols));
    for (int32_t r = 0; r < matrix.numRows; ++r)
    {
        // Unlike a float row, a byte row that comes up short ends the reading instead of being
        // filled with zeros.
        if (input.read (row.data(), matrix.numCols) != matrix.numCols)
            return false;
        auto* values = matrix.getRow (r);
        for (int32_t c = 0; c < matrix.numCols; ++c)
            values[c] = fromByte (row[static_cast<size_t> (c)]);
    }
    return true;
}

bool writeMatrix (juce::OutputStream& output, const std::string& name, const Block2d<float>& matrix)
{
    const auto rows = juce::jmax (0, matrix.numRows);
    const auto columns = juce::jmax (0, matrix.numCols);
    // Checked before the record's first byte goes out, because the loops below index rows x
    // columns values without looking at the size again.
    if (matrix.values.size() < static_cast<size_t> (rows) * static_cast<size_t> (columns))
    {
        jassertfalse; // a matrix holds rows x columns values
        return false;
    }

    if (! output.write (name.c_str(), name.size() + 1) || ! output.writeInt (matrix.numRows)
        || ! output.writeInt (matrix.numCols))
        return false;
    if (rows == 0 || columns == 0)
        return true; // no values, however many rows or columns it claims

    if (name == "onset" || name == "velocity")
    {
        std::vector<char> row (static_cast<size_t> (columns) * 4);
        for (int32_t r = 0; r < rows; ++r)
        {
            const auto* values = matrix.getRow (r);
            for (int32_t c = 0; c < columns; ++c)
                putFloat (row.data() + 4 * c, values[c]);
            if (! output.write (row.data(), row.size()))
                return false;
        }
        return true;
    }

    // One byte per value: 10 rows of 100 columns take 1000 bytes here and would take 4000 as
    // floats.
    std::vector<juce::uint8> row (static_cast<size_t> (columns));
    for (int32_t r = 0; r < rows; ++r)
    {
        const auto* values = matrix.getRow (r);
        for (int32_t c = 0; c < columns; ++c)
            row[static_cast<size_t> (c)] = toByte (values[c]);
        if (! output.write (row.data(), row.size()))
            return false;
    }
    return true;
}

// readBlock takes these fields in this order, the last two from version 6 on. They fill 57 bytes,
// which smallestBlockSize has to count.
bool writeFields (juce::OutputStream& output, const AAudioToPitch::OutputResults& results)
{
    return output.writeFloat (results.noteThreshold)
           && output.writeDouble (results.timelineStartSecs)
           && output.writeDouble (results.timelineEndSecs)
           && output.writeDouble (results.audioStartSecs)
           && output.writeDouble (results.audioEndSecs)
           && output.writeFloat (results.extraValue)
           && output.writeInt (results.extraIndex)
           && output.writeInt (static_cast<int> (results.clipColour))
           && output.writeBool (results.isDrumResult)
           && output.writeDouble (results.clipLengthSecs);
}

std::shared_ptr<AAudioToPitch::OutputResults> rejected (const char* message)
{
    juce::Logger::writeToLog (message);
    return {};
}

std::shared_ptr<AAudioToPitch::OutputResults> readBlock (juce::InputStream& input, int version)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();

    const auto matrixCount = input.readInt();
    // The product is 64 bits wide, so a huge count cannot wrap. 1000 matrices need at least 9000
    // bytes; a count of zero or less skips the loop and reads as no matrices.
    if (matrixCount > 0 && matrixCount * smallestMatrixSize > bytesLeft (input))
        return rejected (readError);

    for (int i = 0; i < matrixCount; ++i)
    {
        juce::String text;
        const bool validName = ArchiveText::read (input, text);
        if (input.isExhausted() || ! validName)
            return rejected (readError);
        const auto name = text.toStdString();

        const auto rows = input.readInt();
        const auto columns = input.readInt();
        if (rows >= PersistIO::rowLimit || rows < 0 || columns < 0 || input.isExhausted())
            return rejected (readError);

        const bool floats = isFloatEncoded (name, version);
        // Tested before the allocation, so that damaged dimensions are refused when the stream
        // cannot hold their values: 10 x 100 floats need 4000 bytes left.
        if (static_cast<juce::int64> (rows) * columns * (floats ? 4 : 1) > bytesLeft (input))
            return rejected (readError);

        auto matrix = std::make_shared<Block2d<float>> (rows, columns);
        if (floats)
            readFloatRows (input, *matrix);
        else if (! readByteRows (input, *matrix))
            return rejected (byteRowError);

        // Two note lists and the fields still have to follow, so the stream may not end here even
        // after a complete matrix.
        if (input.isExhausted())
            return rejected (readError);

        results->activations[name] = std::move (matrix);
    }

    results->notes = std::make_shared<NoteEventList>();
    if (! PersistIO::readNoteEvents (input, results->notes.get()))
        return rejected (readError);
    results->notes->refreshEndSecs();

    results->hiddenNotes = std::make_shared<NoteEventList>();
    if (! PersistIO::readNoteEvents (input, results->hiddenNotes.get()))
        return rejected (readError);

    // These must be read in the order of writeFields. A value the stream can no longer deliver
    // reads as 0 and does not reject the block.
    results->noteThreshold = input.readFloat();
    results->timelineStartSecs = input.readDouble();
    results->timelineEndSecs = input.readDouble();
    results->audioStartSecs = input.readDouble();
    results->audioEndSecs = input.readDouble();
    results->extraValue = input.readFloat();
    results->extraIndex = input.readInt();
    results->clipColour = static_cast<uint32_t> (input.readInt());
    // Older blocks end with the colour. Reading on would take bytes that belong to whatever
    // follows, so both members keep their initial values.
    if (version >= 6)
    {
        results->isDrumResult = input.readBool();
        results->clipLengthSecs = input.readDouble();
    }
    return results;
}
} // namespace

bool PersistIO::writeAudioToPitchData (juce::OutputStream& output, const AAudioToPitch::OutputResults* results, bool)
{
    if (results == nullptr)
        return false;

    // Other activations are not saved. A candidate that is missing or null is left out of the
    // count, so the list is settled before the first matrix is written.
    const std::vector<std::string> candidates = results->isDrumResult ? std::vector<std::string> { "onset", "velocity" }
                                                                      : std::vector<std::string> { "note" };
    std::vector<std::pair<std::string, const Block2d<float>*>> matrices;
    for (const auto& name : candidates)
    {
        const auto found = results->activations.find (name);
        if (found != results->activations.end() && found->second != nullptr)
            matrices.emplace_back (name, found->second.get());
    }

    if (! output.writeInt (static_cast<int> (matrices.size())))
        return false;
    for (const auto& [name, matrix] : matrices)
        if (! writeMatrix (output, name, *matrix))
            return false;

    // A null list is written as a count of 0 and so comes back as an empty list, not as null.
    return writeNoteEvents (results->notes.get(), output) && writeNoteEvents (results->hiddenNotes.get(), output)
           && writeFields (output, *results);
}

bool PersistIO::writeNoteEvents (const NoteEventList* notes, juce::OutputStream& output)
{
    const auto count = notes != nullptr ? notes->events.size() : size_t { 0 };
    if (! output.writeInt64 (static_cast<juce::int64> (count)))
        return false;

    std::vector<char> chunk;
    for (size_t first = 0; first < count; first += notesPerChunk)
    {
        // The last chunk takes what remains: 2500 notes go out as 1024, 1024 and 452.
        const auto inChunk = juce::jmin<size_t> (notesPerChunk, count - first);
        chunk.resize (inChunk * noteSize);
        auto* place = chunk.data();
        for (size_t i = 0; i < inChunk; ++i, place += noteSize)
        {
            // The record is packed: floats at 0, 4, 9 and 13 and one byte at 8, 17 bytes in all.
            // The byte keeps the low eight bits and is read back signed, so 60 survives but 200
            // returns as -56.
            const auto& note = *notes->events[first + i];
            putFloat (place, note.startSecs);
            putFloat (place + 4, note.endSecs);
            place[8] = static_cast<char> (static_cast<juce::uint8> (note.note & 0xff));
            putFloat (place + 9, note.velocity);
            putFloat (place + 13, note.amplitude);
        }
        if (! output.write (chunk.data(), chunk.size()))
            return false;
    }
    return true;
}

std::shared_ptr<AAudioToPitch::OutputResults> PersistIO::readAudioToPitchResults (juce::InputStream& input, int version)
{
    try
    {
        return readBlock (input, version);
    }
    catch (const std::exception&)
    {
        // A failed allocation for sizes the stream vouched for: the block is given up.
        return rejected (readError);
    }
}

bool PersistIO::readNoteEvents (juce::InputStream& input, NoteEventList* notes)
{
    // The stored count is 64 bits wide; its low 32 bits, signed, are the count.
    const auto stored = static_cast<juce::uint64> (input.readInt64());
    // A stored 4294967299, which is 2^32 + 3, thus reads as 3, while a low half with its top bit
    // set comes out negative and is refused.
    const auto count = static_cast<int32_t> (static_cast<juce::uint32> (stored & 0xffffffffu));
    if (count < 0 || static_cast<juce::int64> (count) * noteSize > bytesLeft (input))
        return false;

    notes->reserve (notes->events.size() + static_cast<size_t> (count));

    std::vector<char> chunk;
    for (int32_t first = 0; first < count; first += notesPerChunk)
    {
        const auto inChunk = juce::jmin (notesPerChunk, count - first);
        chunk.resize (static_cast<size_t> (inChunk) * noteSize);
        // The size test has passed, so zeros appear only if the stream delivers less than it
        // claimed.
        readOrZero (input, chunk.data(), static_cast<int> (chunk.size()));

        const auto* place = chunk.data();
        for (int32_t i = 0; i < inChunk; ++i, place += noteSize)
        {
            auto note = std::make_unique<NoteEvent>();
            note->startSecs = getFloat (place);
            note->endSecs = getFloat (place + 4);
            note->note = static_cast<int8_t> (place[8]);
            note->velocity = getFloat (place + 9);
            note->amplitude = getFloat (place + 13);
            notes->events.push_back (std::move (note));
        }
    }
    return true;
}

int PersistIO::smallestBlockSize (int version) noexcept
{
    // Matrix count, two empty note lists, sensitivity, four times, spare float and
    // integer, colour; from version 6 the drum flag and the clip length.
    constexpr int common = 4 + 8 + 8 + 4 + 4 * 8 + 4 + 4 + 4;
    // That makes 68 bytes before version 6 and 77 from it on, the size of a block with no matrices
    // and no notes.
    return version >= 6 ? common + 1 + 8 : common;
}
