/*
 * Checks the limits set around JUCE's JSON parser: nesting depth, size in bytes, and numbers its
 * integer arithmetic cannot hold. Most inputs sit on a limit or one step past it, so that a
 * shifted comparison shows. Text goes straight to parse, or through readFile first, which applies
 * the size limit to files as well. Refusals come back as a juce::Result whose message the tests
 * compare.
 */
#include "drummidi/BoundedJson.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
namespace
{
    // Puts depth brackets on each side of inner: nested (2, "1") is [[1]].
    juce::String nested (int depth, const juce::String& inner = {})
    {
        return juce::String::repeatedString ("[", depth) + inner + juce::String::repeatedString ("]", depth);
    }
} // namespace

TEST (BoundedJson, AcceptsNestingUpToTheLimitAndRefusesDeeper)
{
    juce::var result;
    EXPECT_TRUE (BoundedJson::parse (nested (BoundedJson::maxDepth), result).wasOk());
    EXPECT_EQ (BoundedJson::parse (nested (BoundedJson::maxDepth + 1), result).getErrorMessage(),
               "The mapping file is nested deeper than 32 levels.");
    // The object is a level of its own, so maxDepth arrays inside it make one level too many;
    // braces and brackets share one count.
    EXPECT_FALSE (BoundedJson::parse ("{\"a\": " + nested (BoundedJson::maxDepth) + "}", result).wasOk());
}

TEST (BoundedJson, CountsNoBracketsInsideStrings)
{
    // 80 brackets, well past the limit of 32 if they were counted.
    const auto brackets = juce::String::repeatedString ("[{", 40);

    // The texts are a double-quoted string, a single-quoted one that holds a double quote, and one
    // that begins with an escaped quote, which must not end it.
    for (const auto& text : { "[\"" + brackets + "\"]",
                              "['" + brackets + "\"']",
                              "[\"\\\"" + brackets + "\"]" })
    {
        juce::var result;
        EXPECT_TRUE (BoundedJson::parse (text, result).wasOk()) << text;
    }

    // A double quote inside a single-quoted string does not hide the brackets after it.
    juce::var result;
    EXPECT_FALSE (BoundedJson::parse ("['\"', " + nested (40) + "]", result).wasOk());
}

TEST (BoundedJson, RefusesTextsAndFilesOverOneMebibyte)
{
    const auto limit = (int) BoundedJson::maxBytes;
    // The brackets and quotes take 4 bytes, so this text is exactly limit bytes long and the next
    // is one byte longer.
    const auto fits = "[\"" + juce::String::repeatedString ("x", limit - 4) + "\"]";
    const auto tooLarge = "[\"" + juce::String::repeatedString ("x", limit - 3) + "\"]";

    juce::var result;
    EXPECT_TRUE (BoundedJson::parse (fits, result).wasOk());
    EXPECT_EQ (BoundedJson::parse (tooLarge, result).getErrorMessage(), "The mapping file is larger than 1 MiB.");

    lyrax::test::ScopedTemporaryFolder folder;
    juce::String text;
    // The text is plain ASCII without line ends, so the file has as many bytes as the string has
    // characters.
    ASSERT_TRUE (folder.getChildFile ("fits.json").replaceWithText (fits));
    ASSERT_TRUE (BoundedJson::readFile (folder.getChildFile ("fits.json"), text).wasOk());
    EXPECT_EQ (text, fits);

    ASSERT_TRUE (folder.getChildFile ("large.json").replaceWithText (tooLarge));
    EXPECT_EQ (BoundedJson::readFile (folder.getChildFile ("large.json"), text).getErrorMessage(),
               "The mapping file is larger than 1 MiB.");
    EXPECT_FALSE (BoundedJson::readFile (folder.getChildFile ("missing.json"), text).wasOk());
}

// JUCE's parser accumulates the digits of a number in a 64-bit integer without checking:
// a run of digits worth 2^63 or more overflows there, so it is refused before, and so is
// a minus before anything but a digit.
TEST (BoundedJson, RefusesRunsOfDigitsWorthTwoToTheSixtyThirdOrMore)
{
    const char* const tooLarge = "The mapping file holds a number too large to read.";
    const char* const lonelyMinus = "The mapping file holds a '-' that begins no number.";

    struct Case
    {
        const char* text;
        const char* error; // null: accepted
    };

    // 9223372036854775807 is 2^63 - 1, the largest run accepted. A minus does not widen the range:
    // -2^63 would fit a 64-bit integer, but its digits are accumulated without the sign. Leading
    // zeros add no value, and digits inside strings are not numbers. For exponents, 2147483648 is
    // one more than a 32-bit int holds.
    for (const auto& c : { Case { "[9223372036854775807]", nullptr },
                           Case { "[-9223372036854775807]", nullptr },
                           Case { "[000000000000000000000000001]", nullptr },
                           Case { "[1.5e300]", nullptr },
                           Case { "[- 12]", nullptr },
                           Case { "[\"99999999999999999999\"]", nullptr },
                           Case { "['99999999999999999999']", nullptr },
                           Case { "[\"-x\"]", nullptr },
                           Case { "[9223372036854775808]", tooLarge },
                           Case { "[-9223372036854775808]", tooLarge },
                           Case { "[99999999999999999999.5]", tooLarge },
                           Case { "{\"kick\": 1e99999999999999999999}", tooLarge },
                           Case { "[1e308]", nullptr },
                           // Found by fuzzing: the parser reads an exponent into an int.
                           Case { "[1e2147483648]", tooLarge },
                           Case { "[1.5E-2233720368]", tooLarge },
                           // Found by fuzzing: after a minus the parser takes any character as the first digit.
                           Case { "[-x123456789012345678]", lonelyMinus },
                           Case { "[-]", lonelyMinus } })
    {
        juce::var result;
        const auto parsed = BoundedJson::parse (c.text, result);
        EXPECT_EQ (parsed.wasOk(), c.error == nullptr) << c.text;
        if (c.error != nullptr)
        {
            EXPECT_EQ (parsed.getErrorMessage(), c.error) << c.text;
        }
    }
}

TEST (BoundedJson, RefusesThePresetFileWhoseNoteNumberOverflowedTheParser)
{
    juce::String text;
    // Reading must succeed here: the file is within the size limit, and its number is refused in
    // the parse that follows.
    ASSERT_TRUE (BoundedJson::readFile (lyrax::test::testDataFile ("damaged/mapping_preset/juce-JSON-int64-overflow-via-BoundedJson.bin"), text).wasOk());

    juce::var result;
    EXPECT_EQ (BoundedJson::parse (text, result).getErrorMessage(), "The mapping file holds a number too large to read.");
}
} // namespace DrumMidi
