#pragma once

#include <juce_core/juce_core.h>

namespace DrumMidi
{
/** Reads and parses JSON from outside (preset files, imported files) within fixed bounds.

    JUCE's JSON parser recurses once per nesting level and reads whatever it is given,
    so a broken or hostile file could exhaust the stack or stall the message thread.
    Texts over maxBytes (as UTF-8), nested deeper than maxDepth, or holding a run of
    digits beyond the range of a 64-bit integer (which the parser accumulates without
    checking for overflow) are refused before they reach the parser. Any thread.
*/
class BoundedJson
{
public:
    /** Largest accepted JSON text, in bytes. */
    static constexpr juce::int64 maxBytes = 1 << 20;

    /** The failure text of a text or file over maxBytes. */
    static constexpr const char* tooLargeMessage = "The mapping file is larger than 1 MiB.";

    /** Deepest accepted nesting of objects and arrays. */
    static constexpr int maxDepth = 32;

    /** Reads a whole file as text (UTF-8, or UTF-16 with a byte-order mark), refusing a
        file larger than maxBytes without reading it whole. */
    static juce::Result readFile (const juce::File& file, juce::String& text);

    /** Parses the text with juce::JSON::parse after checking its size, nesting and numbers. */
    static juce::Result parse (const juce::String& text, juce::var& result);

private:
    /** What the parser must not see: nesting beyond maxDepth or an oversized number. */
    static juce::Result checkStructure (const juce::String& text);
};
} // namespace DrumMidi
