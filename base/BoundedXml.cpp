/*
 * Checks XML text before JUCE's parser sees it, and reads and parses it when it passes. The check
 * runs in a fixed order: size, UTF-8 encoding, then a walk over the markup that limits nesting and
 * refuses constructs such as document types. The walk can go byte by byte because the encoding has
 * been checked first: in valid UTF-8 each byte of a multi-byte character is 0x80 or above and
 * cannot be mistaken for '<', '&' or a quote. Both reading a file and parsing memory go through
 * the same check, so parsing a file runs it twice.
 */
#include "base/BoundedXml.h"

#include <cstring>

namespace lyrax
{
namespace
{
    // The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0 when it
    // is not one: overlong forms, surrogates and code points beyond U+10FFFF are refused.
    size_t utf8SequenceLength (const unsigned char* p, size_t left)
    {
        // Reads a byte at once, so `left` must be at least 1.
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        uint32_t codePoint = 0;
        // The least code point that needs this many bytes; a smaller result means an overlong
        // form.
        uint32_t smallest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            length = 2;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            length = 3;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            length = 4;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            // Reached for a continuation byte (0x80 to 0xbf) or a byte from 0xf8 up, neither of
            // which can begin a sequence.
            return 0;
        }

        // Must come before the loop, which would otherwise read past the end when the text stops
        // in the middle of a character.
        if (length > left)
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return 0;

            // Each continuation byte adds six bits. For c3 a9 the lead gives 3, and 3 shifted by
            // six with 0x29 added is 0xe9.
            codePoint = (codePoint << 6) | (p[i] & 0x3fu);
        }

        const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        // The bytes c0 af decode to 0x2f, below the smallest 0x80, and are refused as overlong; ed
        // a0 80 decodes to the surrogate 0xd800 and is refused as well.
        return codePoint < smallest || surrogate || codePoint > 0x10ffff ? 0 : length;
    }

    juce::Result checkEncoding (const unsigned char* text, size_t size)
    {
        for (size_t i = 0; i < size;)
        {
            // NUL is a valid one-byte UTF-8 sequence, so it needs a test of its own.
            if (text[i] == 0)
                return juce::Result::fail ("The XML holds a NUL character.");

            const auto length = utf8SequenceLength (text + i, size - i);

            if (length == 0)
                return juce::Result::fail ("The XML is not valid UTF-8.");

            i += length;
        }

        return juce::Result::ok();
    }

    bool startsWith (const unsigned char* text, size_t size, size_t at, const char* prefix)
    {
        const auto length = std::strlen (prefix);
        // The length is compared first, so memcmp stays inside the text near its end.
        return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
    }

    // The position just past the first `terminator` at or after `at`, or 0 when there is
    // none (no construct ends at the start of a text).
    size_t skipPast (const unsigned char* text, size_t size, size_t at, const char* terminator)
    {
        for (auto i = at; i < size; ++i)
            if (startsWith (text, size, i, terminator))
                return i + std::strlen (terminator);

        return 0;
    }

    // The length of the reference at `at` (a '&'): one of the five predefined entities, or
    // a decimal or hexadecimal character reference to a character other than NUL; 0 for
    // anything else. JUCE writes nothing else, and reads other forms its own way.
    size_t referenceLength (const unsigned char* text, size_t size, size_t at)
    {
        for (const auto* entity : { "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" })
            if (startsWith (text, size, at, entity))
                return std::strlen (entity);

        const bool hexadecimal = startsWith (text, size, at, "&#x");
        // Skips "&#x" or "&#". The prefix itself is confirmed just below, before any digit is
        // read.
        auto i = at + (hexadecimal ? 3 : 2);

        if (! hexadecimal && ! startsWith (text, size, at, "&#"))
            return 0;

        uint32_t codePoint = 0;
        const auto firstDigit = i;

        // Eight digits at most keep the value within 32 bits, as ffffffff just fits. A ninth digit
        // stands where the ';' must be, so the reference is refused even if it only has leading
        // zeros.
        for (; i < size && i - firstDigit < 8; ++i)
        {
            const auto c = text[i];
            const int digit = c >= '0' && c <= '9'                  ? c - '0'
                              : hexadecimal && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hexadecimal && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                    : -1;
            if (digit < 0)
                break;

            codePoint = codePoint * (hexadecimal ? 16u : 10u) + (uint32_t) digit;
        }

        // For "&#x41;" the digits end at offset 5 on the ';', and the length is 6. "&#;" has no
        // digit and "&#0;" gives NUL, so both return 0.
        const bool valid = i > firstDigit && i < size && text[i] == ';' && codePoint != 0 && codePoint <= 0x10ffff;
        return valid ? i + 1 - at : 0;
    }

    // Walks the markup as JUCE's parser reads it: comments, character data sections,
    // processing instructions, declarations, and tags with their quoted attribute values.
    juce::Result checkMarkup (const unsigned char* text, size_t size)
    {
        // Counts the elements open at this point: in "<a><b/></a>" it goes to 1, stays there for b
        // and returns to 0.
        int depth = 0;
        bool rootBegun = false;

        for (size_t i = 0; i < size;)
        {
            if (text[i] == '&')
            {
                const auto length = referenceLength (text, size, i);

                if (length == 0)
                    return juce::Result::fail ("The XML holds a '&' that begins no character reference.");

                i += length;
                continue;
            }

            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            // Comments and character data sections must be tested before the plain "<!", which is
            // a prefix of both and is refused.
            if (startsWith (text, size, i, "<!--"))
            {
                // The search starts after the four opening characters, so the dashes of "<!-->"
                // cannot also serve as its end. Markup and '&' inside the comment are skipped
                // unchecked.
                if ((i = skipPast (text, size, i + 4, "-->")) == 0)
                    return juce::Result::fail ("The XML ends inside a comment.");
            }
            else if (startsWith (text, size, i, "<![CDATA["))
            {
                if ((i = skipPast (text, size, i + 9, "]]>")) == 0)
                    return juce::Result::fail ("The XML ends inside a character data section.");
            }
            else if (startsWith (text, size, i, "<!"))
            {
                return juce::Result::fail ("The XML holds a document type or another markup declaration.");
            }
            else if (startsWith (text, size, i, "<?"))
            {
                // Only the XML declaration and the like may stand before the root element.
                if (rootBegun)
                    return juce::Result::fail ("The XML holds a processing instruction inside its root element.");

                if ((i = skipPast (text, size, i + 2, "?>")) == 0)
                    return juce::Result::fail ("The XML ends inside a processing instruction.");
            }
            else
            {
                const bool closing = startsWith (text, size, i, "</");
                // Holds the quote character that opened the current value, or 0 outside one. Only
                // the same character closes it, so in <a t="x>y's"> neither the inner '>' nor the
                // apostrophe ends anything.
                unsigned char quote = 0;
                auto end = i + 1;

                for (; end < size; ++end)
                {
                    // XML has no '<' inside a tag, not even in a value (JUCE writes "&lt;"),
                    // and where JUCE's parser meets one it reads on from a point of its own.
                    if (text[end] == '<')
                        return juce::Result::fail ("The XML holds a '<' inside a tag.");

                    // References are checked but not skipped. The scan can step through them
                    // because an accepted one holds no quote, '<' or '>' character.
                    if (text[end] == '&' && referenceLength (text, size, end) == 0)
                        return juce::Result::fail ("The XML holds a '&' that begins no character reference.");

                    if (quote != 0)
                    {
                        if (text[end] == quote)
                            quote = 0;
                    }
                    else if (text[end] == '"' || text[end] == '\'')
                    {
                        quote = text[end];
                    }
                    else if (text[end] == '>')
                    {
                        break;
                    }
                }

                // The index is valid because `end` begins one past the '<'. A '/' right before the
                // '>' marks an element without content, which adds no level.
                const bool empty = end < size && text[end - 1] == '/';

                if (closing)
                {
                    --depth;
                }
                else if (! empty)
                {
                    rootBegun = true;

                    // Exactly maxDepth open elements are accepted; the next one fails. JUCE's
                    // parser descends into child elements recursively, so depth costs it stack.
                    if (++depth > BoundedXml::maxDepth)
                        return juce::Result::fail ("The XML is nested deeper than "
                                                   + juce::String (BoundedXml::maxDepth) + " levels.");
                }
                else
                {
                    rootBegun = true;
                }

                i = end + 1;
            }
        }

        return juce::Result::ok();
    }

    constexpr unsigned char byteOrderMark[] = { 0xef, 0xbb, 0xbf };

    bool hasByteOrderMark (const unsigned char* text, size_t size)
    {
        return size >= sizeof (byteOrderMark) && std::memcmp (text, byteOrderMark, sizeof (byteOrderMark)) == 0;
    }
} // namespace

juce::Result BoundedXml::check (const void* data, size_t size, size_t maxBytes)
{
    // Measured before the byte order mark is skipped, so its three bytes count towards the limit.
    if (size > maxBytes)
        return juce::Result::fail ("The XML is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxBytes) + ".");

    auto* text = static_cast<const unsigned char*> (data);

    if (hasByteOrderMark (text, size))
    {
        text += sizeof (byteOrderMark);
        size -= sizeof (byteOrderMark);
    }

    // Has to pass before checkMarkup runs, which compares single bytes.
    if (auto encoding = checkEncoding (text, size); encoding.failed())
        return encoding;

    return checkMarkup (text, size);
}

juce::Result BoundedXml::readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    juce::FileInputStream input (file);

    if (input.failedToOpen())
        return juce::Result::fail ("Cannot read " + file.getFullPathName() + ".");

    // One byte past the limit tells a file that is too large, even one that grows meanwhile.
    data.reset();
    input.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    // With a limit of 100 a longer file yields 101 bytes and fails on size. The bytes read stay in
    // `data` even when the check fails.
    return check (data.getData(), data.getSize(), maxBytes);
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const void* data, size_t size, size_t maxBytes, juce::String& error)
{
    if (auto checked = check (data, size, maxBytes); checked.failed())
    {
        // `error` is written on failure only, so callers should judge by the returned pointer.
        error = checked.getErrorMessage();
        return {};
    }

    auto* text = static_cast<const unsigned char*> (data);
    // check moved only its own copy of the pointer past the byte order mark, so it is skipped
    // again here. The remaining length is passed as an int, so maxBytes must fit one.
    const auto skipped = hasByteOrderMark (text, size) ? sizeof (byteOrderMark) : 0;
    juce::XmlDocument document (juce::String::fromUTF8 (reinterpret_cast<const char*> (text + skipped), (int) (size - skipped)));
    auto element = document.getDocumentElement();

    if (element == nullptr)
        error = "The XML does not parse: " + document.getLastParseError() + ".";

    return element;
}

std::unique_ptr<juce::XmlElement> BoundedXml::parseFile (const juce::File& file, size_t maxBytes, juce::String& error)
{
    juce::MemoryBlock data;

    if (auto read = readFile (file, maxBytes, data); read.failed())
    {
        error = read.getErrorMessage();
        return {};
    }

    return parse (data.getData(), data.getSize(), maxBytes, error);
}
} // namespace lyrax
