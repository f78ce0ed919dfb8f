#include "drummidi/BoundedJson.h"

namespace DrumMidi
{
namespace
{
    const char* const tooLargeMessage = "The mapping file is larger than 1 MiB.";
    const char* const tooDeepMessage = "The mapping file is nested deeper than 32 levels.";
} // namespace

juce::Result BoundedJson::readFile (const juce::File& file, juce::String& text)
{
    juce::FileInputStream input (file);
    if (input.failedToOpen())
        return juce::Result::fail ("Cannot read the mapping file.");

    // Read one byte past the limit, so a file that grows after a size check is still
    // refused rather than read whole.
    juce::MemoryBlock data;
    input.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) data.getSize() > maxBytes)
        return juce::Result::fail (tooLargeMessage);

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

juce::Result BoundedJson::parse (const juce::String& text, juce::var& result)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > maxBytes)
        return juce::Result::fail (tooLargeMessage);

    if (nestingDepth (text) > maxDepth)
        return juce::Result::fail (tooDeepMessage);

    return juce::JSON::parse (text, result);
}

int BoundedJson::nestingDepth (const juce::String& text)
{
    int depth = 0;
    int deepest = 0;
    juce::juce_wchar openQuote = 0; // the quote of the string being read; 0 outside strings

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (openQuote != 0)
        {
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            // JUCE's parser also takes strings in single quotes.
            openQuote = c;
        }
        else if (c == '{' || c == '[')
        {
            deepest = juce::jmax (deepest, ++depth);

            // No need to scan further once the limit is passed.
            if (deepest > maxDepth)
                break;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return deepest;
}
} // namespace DrumMidi
