#include "drummidi/BoundedJson.h"

#include <string>
#include <string_view>

namespace DrumMidi
{
namespace
{
    const char* const tooDeepMessage = "The mapping file is nested deeper than 32 levels.";
    const char* const numberTooLargeMessage = "The mapping file holds a number too large to read.";
    const char* const lonelyMinusMessage = "The mapping file holds a '-' that begins no number.";

    // The largest values of a 64-bit and of a 32-bit integer, 2^63 - 1 and 2^31 - 1.
    constexpr std::string_view largestInteger ("9223372036854775807");
    constexpr std::string_view largestExponent ("2147483647");

    // The significant digits (after leading zeros) of the run of digits being read, kept
    // up to one more than the largest integer has.
    class DigitRun
    {
    public:
        void add (juce::juce_wchar digit)
        {
            if (significant.empty() && digit == '0')
                return;

            if (significant.size() <= largestInteger.size())
                significant.push_back (static_cast<char> (digit));
        }

        // Whether the value is 2^63 or more, or 2^31 or more for an exponent (which the
        // parser accumulates in an int); then starts a new run.
        bool endIsBeyondRange (bool exponent)
        {
            const auto largest = exponent ? largestExponent : largestInteger;
            const bool beyond = significant.size() > largest.size()
                                || (significant.size() == largest.size() && significant > largest);
            significant.clear();
            return beyond;
        }

    private:
        std::string significant;
    };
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

    if (auto checked = checkStructure (text); checked.failed())
        return checked;

    return juce::JSON::parse (text, result);
}

juce::Result BoundedJson::checkStructure (const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar openQuote = 0; // the quote of the string being read; 0 outside strings
    DigitRun digits;                // outside strings
    bool inRun = false, runIsExponent = false;
    juce::juce_wchar beforeRun = 0, twoBeforeRun = 0; // the two characters before a run

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        if (openQuote == 0 && c >= '0' && c <= '9')
        {
            if (! inRun)
                runIsExponent = beforeRun == 'e' || beforeRun == 'E'
                                || ((beforeRun == '+' || beforeRun == '-') && (twoBeforeRun == 'e' || twoBeforeRun == 'E'));

            inRun = true;
            digits.add (c);
            continue;
        }

        if (inRun && digits.endIsBeyondRange (runIsExponent))
            return juce::Result::fail (numberTooLargeMessage);

        inRun = false;
        twoBeforeRun = beforeRun;
        beforeRun = c;

        if (c == 0)
            break;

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
        else if (c == '-')
        {
            // After a minus JUCE's parser skips white space and takes the next character as
            // the first digit, whatever it is: anything but a digit there could overflow.
            auto next = p;
            next.incrementToEndOfWhitespace();

            if (! next.isDigit())
                return juce::Result::fail (lonelyMinusMessage);
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return juce::Result::fail (tooDeepMessage);
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return juce::Result::ok();
}
} // namespace DrumMidi
