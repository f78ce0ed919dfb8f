#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace lyrax::test
{
/** Expected bytes, built field by field in the archive's conventions (little-endian,
    strings as UTF-8 and a zero byte), without the code under test. */
class LittleEndianBytes
{
public:
    LittleEndianBytes& i8 (int value) { return raw (static_cast<std::uint8_t> (value)); }
    LittleEndianBytes& i32 (std::int32_t value) { return raw (static_cast<std::uint32_t> (value)); }
    LittleEndianBytes& u32 (std::uint32_t value) { return raw (value); }
    LittleEndianBytes& i64 (std::int64_t value) { return raw (static_cast<std::uint64_t> (value)); }
    LittleEndianBytes& f32 (float value) { return raw (bitsOf<std::uint32_t> (value)); }
    LittleEndianBytes& f64 (double value) { return raw (bitsOf<std::uint64_t> (value)); }
    LittleEndianBytes& boolean (bool value) { return i8 (value ? 1 : 0); }

    LittleEndianBytes& str (const std::string& text)
    {
        bytes.append (text.data(), text.size());
        bytes.append ("", 1);
        return *this;
    }

    LittleEndianBytes& append (const void* data, size_t size)
    {
        bytes.append (data, size);
        return *this;
    }

    LittleEndianBytes& append (const juce::MemoryBlock& block) { return append (block.getData(), block.getSize()); }

    const juce::MemoryBlock& block() const noexcept { return bytes; }
    size_t size() const noexcept { return bytes.getSize(); }

private:
    template <typename Bits, typename Value>
    static Bits bitsOf (Value value)
    {
        Bits bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    template <typename Unsigned>
    LittleEndianBytes& raw (Unsigned value)
    {
        for (size_t i = 0; i < sizeof (Unsigned); ++i)
        {
            const auto byte = static_cast<char> ((value >> (8 * i)) & 0xff);
            bytes.append (&byte, 1);
        }
        return *this;
    }

    juce::MemoryBlock bytes;
};

/** An output stream into memory that refuses every write reaching byte `refuseFrom`
    (and every write after the first refusal), as a host may. */
class RefusingOutputStream : public juce::OutputStream
{
public:
    explicit RefusingOutputStream (juce::int64 refuseFromByte)
        : refuseFrom (refuseFromByte)
    {}

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (written.getSize()); }

    bool write (const void* data, size_t size) override
    {
        if (refused || static_cast<juce::int64> (written.getSize() + size) > refuseFrom)
        {
            refused = true;
            return false;
        }
        written.append (data, size);
        return true;
    }

    juce::MemoryBlock written;
    bool refused = false;

private:
    const juce::int64 refuseFrom;
};

/** A stream over bytes in memory that claims another total length (unknown when
    negative), as a damaged or careless container might. */
class MisreportedLengthStream : public juce::MemoryInputStream
{
public:
    MisreportedLengthStream (const juce::MemoryBlock& bytes, juce::int64 claimedLength)
        : juce::MemoryInputStream (bytes, false),
          claimed (claimedLength)
    {
    }

    juce::int64 getTotalLength() override { return claimed; }

private:
    const juce::int64 claimed;
};
} // namespace lyrax::test
