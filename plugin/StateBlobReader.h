#pragma once

#include <juce_core/juce_core.h>

namespace lyrax
{
/** Reads the values of a saved plug-in state from a stream in the encodings JUCE's
    streams write (little-endian numbers, one byte per bool, zero-terminated UTF-8
    strings), checking each read against the bytes left.

    The first read that runs past the end, a string that is not UTF-8 or a count that the
    bytes left cannot hold marks the reader failed; from then on every read gives 0, false
    or an empty string, and the caller ends its restore there. Any thread; one reader per
    stream.
*/
class StateBlobReader
{
public:
    explicit StateBlobReader (juce::InputStream& streamToRead) : stream (streamToRead) {}

    bool hasFailed() const noexcept { return failed; }
    juce::InputStream& getStream() noexcept { return stream; }
    juce::int64 bytesLeft();

    int readInt();
    juce::int64 readInt64();
    float readFloat();
    double readDouble();
    bool readBool();

    /** The text up to the next zero byte; a string without its zero byte ran past the end. */
    juce::String readString();

    /** Whether `count` entries of at least `minimumEntrySize` bytes each fit in the bytes
        left; a count that does not fit marks the reader failed. Counts below 1 fit. */
    bool canHold (int count, juce::int64 minimumEntrySize);

    /** Marks the reader failed, for a value its caller found unacceptable. */
    void fail() noexcept { failed = true; }

private:
    /** Whether `size` more bytes can be read; marks the reader failed when not. */
    bool has (juce::int64 size);

    juce::InputStream& stream;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (StateBlobReader)
};
} // namespace lyrax
