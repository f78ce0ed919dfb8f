/*
 * Reads a zero-terminated string from a stream and refuses it unless its bytes are well-formed
 * UTF-8. The raw bytes are collected first and checked as a whole, and only then handed to
 * juce::String.
 */
#include "ara/ArchiveText.h"

bool ArchiveText::read (juce::InputStream& input, juce::String& text)
{
    juce::MemoryOutputStream bytes;
    for (;;)
    {
        const auto byte = input.readByte(); // 0 at the end of the stream too
        if (byte == 0)
            break;
        bytes.writeByte (byte);
    }

    // Cleared before the check, so a refusal leaves no earlier text behind. An empty string is
    // valid.
    text = {};
    const auto* data = static_cast<const char*> (bytes.getData());
    if (! isValidUtf8 (data, bytes.getDataSize()))
        return false;
    text = juce::String::fromUTF8 (data, static_cast<int> (bytes.getDataSize()));
    return true;
}

bool ArchiveText::isValidUtf8 (const char* bytes, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
    const auto* end = p + size;
    while (p < end)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        // The length of the sequence, and the range of its second byte, which rules out
        // overlong forms, surrogates and values above U+10FFFF.
        int following = 0;
        juce::uint8 low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            following = 2;
            // E0 80 80 would be an overlong form, and ED A0 80 would be the surrogate U+D800.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            following = 3;
            // F0 90 80 80 is U+10000, the first value needing four bytes; F4 8F BF BF is U+10FFFF,
            // the last one allowed.
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // The length is compared first, so a sequence cut off by the end is refused without
        // reading beyond it.
        if (end - p < following || *p < low || *p > high)
            return false;
        for (int i = 0; i < following; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;
        p += following;
    }
    return true;
}
