/*
 * Feeds well-formed and malformed byte strings both to the UTF-8 check and to the reader of
 * zero-terminated strings from a stream, and expects the same verdict from the two.
 */
#include "ara/ArchiveText.h"

#include <gtest/gtest.h>

#include <string>

TEST (ArchiveText, AcceptsOnlyWellFormedUtf8)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        { "ASCII", "Kick|1~2.50", true },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\xa5\x81", true },
        { "the highest code point", "\xf4\x8f\xbf\xbf", true },
        { "a stray continuation byte", "a\x80", false },
        { "a sequence cut at the end", "ab\xe2\x82", false },
        { "a lead byte at the end", "ab\xf0", false },
        { "an overlong two-byte form", "\xc0\xaf", false },
        { "an overlong three-byte form", "\xe0\x80\xaf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a lead byte no sequence has", "\xf8\x88\x80\x80\x80", false },
        { "a continuation byte missing inside", "\xe2\x28\xa1", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The size leaves out any terminator, so a sequence cut at the end has to be refused for
        // running past the given length.
        EXPECT_EQ (ArchiveText::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid);

        juce::MemoryOutputStream stored;
        stored.write (c.bytes.data(), c.bytes.size());
        stored.writeByte (0);
        // Five bytes: the four letters and the zero that ends them for readString().
        stored.write ("next", 5);
        // The stream reads the memory of stored without copying it, so stored has to outlive it.
        juce::MemoryInputStream input (stored.getData(), stored.getDataSize(), false);

        juce::String text;
        EXPECT_EQ (ArchiveText::read (input, text), c.valid);
        // A refused string leaves text empty.
        EXPECT_EQ (text, c.valid ? juce::String::fromUTF8 (c.bytes.data(), static_cast<int> (c.bytes.size())) : juce::String());
        EXPECT_EQ (input.readString(), "next"); // the string's zero byte is taken, nothing more
    }
}
