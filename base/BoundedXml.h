#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace lyrax
{
/** Checks XML that comes from outside (the settings file, saved states, archives) before
    JUCE's parser sees it, and parses it only when it passes.

    JUCE's parser trusts its input: invalid UTF-8 makes it read past its buffer, a
    processing instruction followed by text inside an element makes it loop for ever, a
    document type may define entities that expand without bound, and it recurses once
    per nesting level. So a text is refused unless it is at most `maxBytes` long, valid
    UTF-8 (a byte-order mark allowed) without NUL characters, has no DOCTYPE or other
    markup declaration, no processing instruction after the root element has begun, no
    '<' inside a tag, no '&' but the predefined entities and character references (never
    to NUL), no comment, character data or instruction left open, and elements nested
    at most maxDepth levels deep. A refused text is treated by callers
    like XML that does not parse.

    Stateless; any thread.
*/
class BoundedXml
{
public:
    /** Deepest accepted nesting of elements (the root element is level 1). */
    static constexpr int maxDepth = 32;

    /** Checks `size` bytes of UTF-8 text. The failure carries one plain sentence. */
    static juce::Result check (const void* data, size_t size, size_t maxBytes);

    /** Reads a whole file, refusing one larger than `maxBytes` without reading it whole,
        and checks it. On success `data` holds the file's bytes. */
    static juce::Result readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

    /** Checks the text, then parses it. Null when refused or when it does not parse;
        `error` then says why in one sentence. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, size_t maxBytes, juce::String& error);

    /** The same for a file. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, size_t maxBytes, juce::String& error);
};
} // namespace lyrax
