/*
 * Converts a ValueTree to and from a block of XML text framed by a magic value, a length and a
 * closing zero byte. Writing lays the frame down first and fills in the length once the text is
 * there. Reading checks the frame, cuts the text to the bytes that exist and passes it to parse,
 * which measures the nesting before the XML parser sees it. The functions share only constants, so
 * they can be called in any order.
 */
#include "plugin/PluginStateXml.h"

namespace lyrax
{
namespace
{
constexpr int headerSize = 8; // magic and length
}

void PluginStateXml::writeBinary (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    {
        // The stream must be gone before getSize() is read below, because its destructor trims the
        // block to the bytes written.
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) magic);
        // Holds the place of the length at bytes 4 to 7.
        out.writeInt (0);
        // Without an element the block is just 9 bytes with length 0, which readBinary refuses.
        if (auto xml = tree.createXml())
            xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // The length excludes the header and the closing zero byte.
    const auto textLength = (juce::uint32) (destination.getSize() - headerSize - 1);
    // With 100 bytes of text the block has 109 bytes, so 100 is stored at offset 4.
    destination.copyFrom (&textLength, 4, 4);
}

bool PluginStateXml::isBinary (const void* data, int size) noexcept
{
    // The size test must precede the read of the magic; exactly 8 bytes are refused too.
    return data != nullptr && size > headerSize && juce::ByteOrder::littleEndianInt (data) == magic;
}

std::optional<juce::ValueTree> PluginStateXml::readBinary (const void* data, int size)
{
    if (! isBinary (data, size))
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    // A stored value of 0x80000000 or more turns negative here and is refused with 0.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return std::nullopt;

    // The text ends at the length, at the end of the data or at a zero byte.
    const auto available = std::min (length, size - headerSize);
    const auto* text = bytes + headerSize;
    const auto textLength = (int) (std::find (text, text + available, '\0') - text);
    if (textLength == 0 || ! juce::CharPointer_UTF8::isValidString (text, textLength))
        return std::nullopt;
    return parse (juce::String::fromUTF8 (text, textLength));
}

std::optional<juce::ValueTree> PluginStateXml::parse (const juce::String& text)
{
    if (text.isEmpty() || ! isWithinDepthLimit (text))
        return std::nullopt;

    auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return std::nullopt;
    return tree;
}

bool PluginStateXml::isWithinDepthLimit (const juce::String& text)
{
    auto p = text.getCharPointer();
    int depth = 0;

    // Without its terminator the markup runs to the end of the text, which also ends the scan.
    const auto skipPast = [&p] (const char* terminator)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (found < 0)
            p = p.findTerminatingNull();
        else
            p += found + (int) std::strlen (terminator);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;
        // Comments and CDATA must be tested before the plain '!', whose skip would stop at the
        // first '>' inside them.
        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
            skipPast ("-->");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
            skipPast ("]]>");
        else if (*p == '?')
            skipPast ("?>");
        else if (*p == '!')
            skipPast (">");
        else if (*p == '/')
        {
            // The floor of 0 keeps surplus closing tags from offsetting elements opened later.
            depth = std::max (0, depth - 1);
            skipPast (">");
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            juce::juce_wchar quote = 0;
            // The character before the closing '>': a '/' there marks an element without content.
            juce::juce_wchar previous = 0;
            while (! p.isEmpty())
            {
                const auto c = *p;
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                previous = c;
                ++p;
            }

            // An empty element counts for its own level only: inside 32 open elements even <a/> is
            // refused, but it never raises the depth for what follows.
            if (depth + 1 > maximumDepth)
                return false;
            if (previous != '/')
                ++depth;
            if (! p.isEmpty())
                ++p;
        }
    }
    return true;
}
} // namespace lyrax
