/*
 * Checks the XML form of the UI tree: its binary wrapping, its text parsing and the limit on how
 * deeply elements may nest. The helpers build nested elements and hand-wrapped blobs whose length
 * field can disagree with the text. Sound trees must read back as equivalent, while damaged or too
 * deeply nested input must give an empty optional.
 */
#include "plugin/PluginStateXml.h"

#include "model/core/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::PluginStateXml;

// Depth 2 gives "<a><a></a></a>", so the argument is the number of levels and the innermost
// element is empty.
juce::String nested (int depth)
{
    juce::String text;
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    return text;
}

// Lays out magic, length, text and a closing zero. The length is passed separately so that a test
// can let it disagree with the text.
juce::MemoryBlock binaryOf (const juce::String& text, int lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) PluginStateXml::magic);
    out.writeInt (lengthField);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

TEST (PluginStateXml, WritesTheBinaryFormOfAFreshUiTree)
{
    juce::ValueTree tree (Ids::root);
    tree.appendChild (juce::ValueTree (Ids::ui), nullptr);

    juce::MemoryBlock blob;
    PluginStateXml::writeBinary (tree, blob);

    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <pluginState><ui/></pluginState>";
    // The 9 bytes are 4 of magic, 4 of length and 1 terminating zero. Characters can stand for
    // bytes here because the text is plain ASCII.
    ASSERT_EQ (blob.getSize(), (size_t) text.length() + 9);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 8, text.length()), text);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
}

TEST (PluginStateXml, WritingReplacesWhatTheBlockHeld)
{
    juce::MemoryBlock blob (1000, true);
    PluginStateXml::writeBinary (juce::ValueTree (Ids::root), blob);
    // A thousand bytes shrinking below 100 shows that the block is replaced and not appended to.
    EXPECT_LT (blob.getSize(), 100u);
}

TEST (PluginStateXml, ABinaryFormReadsBackAsTheSameTree)
{
    juce::ValueTree tree (Ids::root);
    juce::ValueTree ui (Ids::ui);
    ui.setProperty ("editorWidth", 1200, nullptr);
    // The literal is split before the "e" because that is a hex digit, which the escape \x9f would
    // otherwise take in. The quotes and angle brackets have to be escaped in the XML and come back
    // unchanged.
    ui.setProperty ("note", juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \"quoted\" <b>"), nullptr);
    tree.appendChild (ui, nullptr);

    juce::MemoryBlock blob;
    PluginStateXml::writeBinary (tree, blob);
    const auto read = PluginStateXml::readBinary (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (read.has_value());
    EXPECT_TRUE (read->isEquivalentTo (tree));
}

TEST (PluginStateXml, RefusesDamagedBinaryForms)
{
    const juce::String good = "<pluginState><ui/></pluginState>";
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    juce::MemoryBlock invalidUtf8 = binaryOf ("<pluginState a=\"x\"/>", 20);
    // Byte 20 is character 12 of the text, after 8 bytes of header: the space behind the element
    // name. The value 0xff occurs nowhere in valid UTF-8.
    static_cast<char*> (invalidUtf8.getData())[20] = (char) 0xff;

    // Each case breaks one thing. For the zero byte, the length claims 40 while the text is empty,
    // so the terminator is the first byte read.
    const Case cases[] = {
        { "zero length", binaryOf (good, 0) },
        { "negative length", binaryOf (good, -5) },
        { "not XML", binaryOf ("plain words", 11) },
        { "a zero byte first", binaryOf ("", 40) },
        { "nested 33 levels", binaryOf (nested (33), nested (33).length()) },
        { "text that is not UTF-8", invalidUtf8 },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (PluginStateXml::readBinary (c.blob.getData(), (int) c.blob.getSize()).has_value()) << c.what;

    EXPECT_FALSE (PluginStateXml::readBinary (nullptr, 0).has_value());
    // Three bytes cannot hold the four-byte magic, even though they match its beginning.
    EXPECT_FALSE (PluginStateXml::isBinary ("VC2", 3));
}

TEST (PluginStateXml, ALengthBeyondTheDataReadsWhatIsThere)
{
    const juce::String good = "<pluginState><ui/></pluginState>";
    // The field claims a million bytes, so reading has to be bounded by the size of the block.
    const auto blob = binaryOf (good, 1000000);
    const auto read = PluginStateXml::readBinary (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->getType(), Ids::root);
}

TEST (PluginStateXml, CountsOnlyElementNesting)
{
    struct Case
    {
        juce::String text;
        bool within;
    };
    // The limit is 32 open levels. Siblings do not add up, so a hundred leaves within one element
    // reach only depth 2, and angle brackets inside attributes, comments and CDATA are not
    // elements at all.
    const Case cases[] = {
        { nested (32), true },
        { nested (33), false },
        { "<a>" + nested (31) + "<b/></a>", true },  // a leaf at depth 32
        { "<a>" + nested (32) + "</a>", false },     // the same with one more level
        { "<a>" + juce::String::repeatedString ("<b/>", 100) + "</a>", true },
        { "<a x=\"<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\"/>", true },
        { "<a><!-- " + nested (40) + " --></a>", true },
        { "<a><![CDATA[" + nested (40) + "]]></a>", true },
        { "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginStateXml::isWithinDepthLimit (c.text), c.within) << c.text;
}

TEST (PluginStateXml, ParsesTheTextFormWithItsDeclaration)
{
    juce::ValueTree tree (Ids::root);
    tree.appendChild (juce::ValueTree (Ids::ui), nullptr);
    const auto text = tree.createXml()->toString();

    const auto read = PluginStateXml::parse (text);
    ASSERT_TRUE (read.has_value());
    EXPECT_TRUE (read->isEquivalentTo (tree));
    EXPECT_FALSE (PluginStateXml::parse ({}).has_value());
    // Parsing must apply the depth limit itself, since the text form does not pass through
    // readBinary.
    EXPECT_FALSE (PluginStateXml::parse (nested (40)).has_value());
}
} // namespace
