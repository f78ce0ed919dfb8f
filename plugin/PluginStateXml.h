#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace lyrax
{
/** The UI state tree of the processor as the saved plug-in state carries it.

    Bound to ARA, the state is only this tree in JUCE's binary XML form: the magic
    0x21324356, a little-endian 32-bit length, the text in single-line format and a zero
    byte. Without ARA the tree is the first string of the state. Text from a saved state
    is checked for its element nesting before it is parsed, so that a hostile state cannot
    exhaust the parser's stack. Any thread; no state of its own.
*/
struct PluginStateXml
{
    /** The first four bytes of the binary form, as a little-endian 32-bit value. */
    static constexpr juce::uint32 magic = 0x21324356;

    /** Deeper nesting of elements is refused without parsing. */
    static constexpr int maximumDepth = 32;

    /** Replaces `destination` with the binary form of `tree`. */
    static void writeBinary (const juce::ValueTree& tree, juce::MemoryBlock& destination);

    /** Whether the data starts with the binary form's magic (and is long enough for it). */
    static bool isBinary (const void* data, int size) noexcept;

    /** The tree of a binary form, or nothing when its length is not positive or its text
        is not acceptable XML. */
    static std::optional<juce::ValueTree> readBinary (const void* data, int size);

    /** The tree of an XML text, or nothing when the text is nested too deeply, does not
        parse or its root element does not make a tree. */
    static std::optional<juce::ValueTree> parse (const juce::String& text);

    /** Whether no element of `text` lies deeper than maximumDepth (the root is depth 1).
        Markup inside comments, processing instructions, CDATA and quoted attribute values
        does not count. */
    static bool isWithinDepthLimit (const juce::String& text);
};
} // namespace lyrax
