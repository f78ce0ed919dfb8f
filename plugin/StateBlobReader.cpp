/*
 * Reads values from a stream only after checking that their bytes are there. Each read goes
 * through has(), which sets a failure flag that is never cleared, so a caller can read several
 * values and check hasFailed() afterwards.
 */
#include "plugin/StateBlobReader.h"

namespace lyrax
{
juce::int64 StateBlobReader::bytesLeft()
{
    // A stream of unknown length reports a negative number; it counts as empty.
    return std::max<juce::int64> (0, stream.getNumBytesRemaining());
}

bool StateBlobReader::has (juce::int64 size)
{
    if (! failed && bytesLeft() < size)
        failed = true;
    return ! failed;
}

int StateBlobReader::readInt()
{
    return has (4) ? stream.readInt() : 0;
}

juce::int64 StateBlobReader::readInt64()
{
    return has (8) ? stream.readInt64() : 0;
}

float StateBlobReader::readFloat()
{
    return has (4) ? stream.readFloat() : 0.0f;
}

double StateBlobReader::readDouble()
{
    return has (8) ? stream.readDouble() : 0.0;
}

bool StateBlobReader::readBool()
{
    return has (1) ? stream.readBool() : false;
}

juce::String StateBlobReader::readString()
{
    if (failed)
        return {};

    juce::MemoryOutputStream bytes;
    for (;;)
    {
        if (! has (1))
            return {};
        const auto c = stream.readByte();
        if (c == 0)
            break;
        bytes.writeByte (c);
    }

    const auto* text = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getDataSize();
    if (size == 0)
        return {};
    if (! juce::CharPointer_UTF8::isValidString (text, size))
    {
        failed = true;
        return {};
    }
    return juce::String::fromUTF8 (text, size);
}

bool StateBlobReader::canHold (int count, juce::int64 minimumEntrySize)
{
    if (failed)
        return false;
    // Dividing avoids the overflow a product could have: with 100 bytes left and 8-byte entries,
    // 100 / 8 = 12, so 13 entries fail. The minimum of 1 prevents a division by zero.
    if (count > 0 && (juce::int64) count > bytesLeft() / std::max<juce::int64> (1, minimumEntrySize))
        failed = true;
    return ! failed;
}
} // namespace lyrax
