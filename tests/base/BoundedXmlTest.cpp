/*
 * Pins down which XML BoundedXml lets through to JUCE's parser and the exact message it gives for
 * the rest. Most cases call check() on bytes in memory through two small helpers; the last two
 * tests go through parse() and parseFile(), which return the element or a null pointer with the
 * reason in `error`. Messages are compared word for word, so a change of wording there must be
 * made here too.
 */
#include "base/BoundedXml.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

using lyrax::BoundedXml;

namespace
{
// In bytes. The expected "4.0 KB" in the size messages follows from this value (4096 / 1024).
constexpr size_t limit = 4096;

juce::Result check (const juce::String& text, size_t maxBytes = limit)
{
    return BoundedXml::check (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxBytes);
}

juce::Result checkBytes (std::initializer_list<unsigned char> bytes)
{
    // Takes raw bytes because a juce::String could not carry invalid UTF-8 or a NUL in the middle.
    const std::vector<unsigned char> data (bytes);
    return BoundedXml::check (data.data(), data.size(), limit);
}

juce::String nested (int depth)
{
    // nested (2) gives "<a><a></a></a>", so the depth is the number of elements open at the
    // innermost point.
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (BoundedXml, AcceptsWhatJuceWritesAndTheUsualFormsOfXml)
{
    juce::XmlElement root ("STATE");
    // Holds characters that must be escaped, a line break, and UTF-8 sequences of two, three and
    // four bytes.
    root.setAttribute ("name", juce::String (juce::CharPointer_UTF8 ("Drums <1> & \"2\" '3' \xc3\xbc \xc3\x9f \xe9\xbc\x93 \xf0\x9f\xa5\x81\n")));
    root.createNewChildElement ("TRACK")->addTextElement ("a < b");

    // Markup inside comments, quotes and character data must count as plain text. The nesting case
    // sits exactly on the depth limit, and the 100 siblings would exceed it if an empty element
    // did not give its level back: they never go deeper than 2.
    for (const auto& text : { root.toString(),
                              juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf<a/>")),
                              juce::String ("<?xml version=\"1.0\"?><?other?><!-- <! <? --><a/>"),
                              juce::String ("<a x='&lt;b>' y=\"a > b &#38; &#x1F941;\"><![CDATA[<?pi?> <!DOCTYPE> &]]>text &amp; &apos;</a>"),
                              nested (BoundedXml::maxDepth),
                              juce::String ("<a>") + juce::String::repeatedString ("<b/>", 100) + "</a>" })
        EXPECT_TRUE (check (text).wasOk()) << text;
}

TEST (BoundedXml, RefusesWhatJucesParserCannotReadSafely)
{
    struct Case
    {
        juce::String text;
        juce::String reason;
    };

    // Each text breaks one rule, starting with one level too many. The last is 3 + 4096 + 4 = 4103
    // bytes long, so the tags push it past the limit.
    for (const auto& c : { Case { nested (BoundedXml::maxDepth + 1), "The XML is nested deeper than 32 levels." },
                           Case { "<!DOCTYPE a [<!ENTITY e \"eeee\">]><a>&e;</a>", "The XML holds a document type or another markup declaration." },
                           Case { "<a><!ELEMENT a ANY></a>", "The XML holds a document type or another markup declaration." },
                           Case { "<a><?pi?>text</a>", "The XML holds a processing instruction inside its root element." },
                           Case { "<a/><?pi?>", "The XML holds a processing instruction inside its root element." },
                           Case { "<a x='<b>'/>", "The XML holds a '<' inside a tag." },
                           Case { "<a>&#00<b/></a>", "The XML holds a '&' that begins no character reference." },
                           Case { "<a>&#0;</a>", "The XML holds a '&' that begins no character reference." },
                           Case { "<a x='&e;'/>", "The XML holds a '&' that begins no character reference." },
                           Case { "<a>& b</a>", "The XML holds a '&' that begins no character reference." },
                           Case { "<a><![CDATA[x</a>", "The XML ends inside a character data section." },
                           Case { "<a><!-- x</a>", "The XML ends inside a comment." },
                           Case { "<?xml <a/>", "The XML ends inside a processing instruction." },
                           Case { "<a><b name<?pi?>text</a>", "The XML holds a '<' inside a tag." },
                           Case { "<a>" + juce::String::repeatedString ("x", (int) limit) + "</a>", "The XML is larger than 4.0 KB." } })
        EXPECT_EQ (check (c.text).getErrorMessage(), c.reason) << c.text;
}

TEST (BoundedXml, RefusesInvalidUtf8AndNulCharacters)
{
    // Valid sequences of two and four bytes pass, so bytes above 0x7f are not refused as such.
    EXPECT_TRUE (checkBytes ({ '<', 'a', '>', 0xc3, 0xbc, 0xf0, 0x9f, 0xa5, 0x81, '<', '/', 'a', '>' }).wasOk());

    // The overlong pair 0xc0 0xbc would decode to 0x3c, a hidden '<'; 0xed 0xa0 0x80 would give
    // U+D800 and 0xf4 0x90 0x80 0x80 U+110000. The UTF-16 text also holds zero bytes, but must be
    // reported as invalid UTF-8.
    for (const auto& bytes : { std::vector<unsigned char> { '<', 'a', '>', 0xff, '<', '/', 'a', '>' },
                               std::vector<unsigned char> { '<', 'a', '>', 0xc3 },                                       // cut short
                               std::vector<unsigned char> { '<', 'a', '>', 0xc0, 0xbc, '<', '/', 'a', '>' },             // overlong
                               std::vector<unsigned char> { '<', 'a', '>', 0xed, 0xa0, 0x80, '<', '/', 'a', '>' },       // surrogate
                               std::vector<unsigned char> { '<', 'a', '>', 0xf4, 0x90, 0x80, 0x80, '<', '/', 'a', '>' }, // beyond U+10FFFF
                               std::vector<unsigned char> { 0xff, 0xfe, '<', 0, 'a', 0, '/', 0, '>', 0 } })              // UTF-16
        EXPECT_EQ (BoundedXml::check (bytes.data(), bytes.size(), limit).getErrorMessage(), "The XML is not valid UTF-8.");

    // A zero byte is valid UTF-8, hence a message of its own.
    EXPECT_EQ (checkBytes ({ '<', 'a', '>', 0, '<', '/', 'a', '>' }).getErrorMessage(), "The XML holds a NUL character.");
}

// Found by fuzzing: JUCE's parser loops for ever on these saved track states.
TEST (BoundedXml, RefusesTheTrackStatesThatMadeTheParserLoop)
{
    for (const auto& [file, reason] : { std::pair { "juce-xml-hang.min.bin", "The XML holds a processing instruction inside its root element." },
                                        std::pair { "juce-xml-loop-entity-and-open-cdata.xml", "The XML holds a '&' that begins no character reference." } })
    {
        juce::String error;
        // The bound is 1 MiB here, and the reason checked below shows that the content, not the
        // size, led to the refusal.
        EXPECT_EQ (BoundedXml::parseFile (lyrax::test::testDataFile (juce::String ("damaged/pitchmodel_restore/") + file), 1 << 20, error), nullptr);
        EXPECT_EQ (error, reason) << file;
    }
}

TEST (BoundedXml, ParsesWhatPassesAndSaysWhyTheRestDoesNot)
{
    lyrax::test::ScopedTemporaryFolder folder;
    const auto file = folder.getChildFile ("state.xml");
    const char stateWithByteOrderMark[] = "\xef\xbb\xbf<STATE a=\"1\"><TRACK/></STATE>";
    // The - 1 leaves out the literal's terminating zero, which would count as a NUL character in
    // the file.
    ASSERT_TRUE (file.replaceWithData (stateWithByteOrderMark, sizeof (stateWithByteOrderMark) - 1));

    juce::String error;
    const auto parsed = BoundedXml::parseFile (file, limit, error);
    ASSERT_NE (parsed, nullptr) << error;
    EXPECT_TRUE (parsed->hasTagName ("STATE"));
    EXPECT_EQ (parsed->getIntAttribute ("a"), 1);
    EXPECT_NE (parsed->getChildByName ("TRACK"), nullptr);

    // Unclosed elements pass the check and fail only in the parser, whose own words follow the
    // prefix; so just the prefix is compared.
    const juce::String broken ("<STATE><TRACK>");
    EXPECT_EQ (BoundedXml::parse (broken.toRawUTF8(), broken.getNumBytesAsUTF8(), limit, error), nullptr);
    EXPECT_TRUE (error.startsWith ("The XML does not parse: ")) << error;

    // One byte over the limit and not XML either: the size is what must be reported.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", (int) limit + 1)));
    EXPECT_EQ (BoundedXml::parseFile (file, limit, error), nullptr);
    EXPECT_EQ (error, "The XML is larger than 4.0 KB.");
    EXPECT_EQ (BoundedXml::parseFile (folder.getChildFile ("missing.xml"), limit, error), nullptr);
    EXPECT_EQ (error, "Cannot read " + folder.getChildFile ("missing.xml").getFullPathName() + ".");
}
