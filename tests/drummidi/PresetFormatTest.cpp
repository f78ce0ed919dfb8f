/*
 * Pins the stored form of a drum mapping preset: what the decoder refuses and keeps, what the
 * encoder writes, which records and sets pass validation, how an id is looked up, and which bytes
 * and file names a save produces. The first tests call static functions of MappingStore on values
 * built in memory. The fixture tests put a store on a path in a temporary folder; one of them
 * writes through a transaction, the other two only ask which file a save would use. Error messages
 * are compared as whole strings, so rewording one in the store fails here.
 */
#include "drummidi/BuiltInMappings.h"
#include "drummidi/MappingStore.h"
#include "tests/drummidi/MappingTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
namespace
{
    // The inside of a complete notes object without its braces, so that a case can wrap it as it
    // is or append a tenth entry after it.
    const juce::String nineNotes (R"("kick": 36, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, "low_tom": 43, )"
                                  R"("mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 51)");

    // Replaces the word NOTES with the nine notes, parses the text and hands the value to the
    // decoder. The replacement is case-sensitive, so the key "notes" is left alone. Text that is
    // not JSON at all is reported here as a mistake in the test, because the cases are meant to
    // break the decoder's rules and not the parser's.
    juce::Result decodeText (const juce::String& json, Mapping& mapping)
    {
        juce::var value;
        const auto parsed = juce::JSON::parse (json.replace ("NOTES", nineNotes), value);
        EXPECT_TRUE (parsed.wasOk()) << json;
        return MappingStore::decodePreset (value, mapping);
    }
} // namespace

// Covers the identity, the revision, the optional texts, the set of classes, the single notes and
// last the name, each with the message a user of the decoder gets.
TEST (PresetFormat, DecoderRefusesEachBrokenRuleWithItsMessage)
{
    struct Case
    {
        const char* json;
        const char* message;
    };

    // The revision must be an integer in the text, not merely something convertible: 1.0, "1" and
    // true are refused, and so is 2147483648, one more than a 32-bit int can hold. The notes are
    // counted before they are read: one entry or ten give the message about nine classes, but with
    // "cowbell" in place of "low_tom" the count is still nine, so the missing class is reported by
    // its name.
    const Case cases[] = {
        { R"([1, 2])", "Invalid mapping identity." },
        { R"({"name": "Kit", "revision": 1, "notes": {NOTES}})", "Invalid mapping identity." },
        { R"({"id": 7, "name": "Kit", "revision": 1, "notes": {NOTES}})", "Invalid mapping identity." },
        { R"({"id": "user.a", "name": null, "revision": 1, "notes": {NOTES}})", "Invalid mapping identity." },
        { R"({"id": "user.a", "name": "Kit", "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": 0, "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": -3, "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": 2147483648, "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1.0, "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": "1", "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": true, "notes": {NOTES}})", "Invalid mapping revision." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "sourcePresetId": 5, "notes": {NOTES}})", "Invalid mapping metadata." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "description": null, "notes": {NOTES}})", "Invalid mapping metadata." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1})", "A mapping must contain exactly nine drum classes." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": [36, 38]})", "A mapping must contain exactly nine drum classes." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {"kick": 36}})", "A mapping must contain exactly nine drum classes." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {NOTES, "cowbell": 56}})", "A mapping must contain exactly nine drum classes." },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {"kick": 36, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, "cowbell": 56, "mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 51}})", "Invalid MIDI note for low_tom" },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {"kick": 128, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, "low_tom": 43, "mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 51}})", "Invalid MIDI note for kick" },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {"kick": 36, "snare": -1, "closed_hi_hat": 42, "open_hi_hat": 46, "low_tom": 43, "mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 51}})", "Invalid MIDI note for snare" },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {"kick": 36, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, "low_tom": 43, "mid_tom": 47, "high_tom": 50, "crash": "49", "ride": 51}})", "Invalid MIDI note for crash" },
        { R"({"id": "user.a", "name": "Kit", "revision": 1, "notes": {"kick": 36, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, "low_tom": 43, "mid_tom": 47, "high_tom": 50, "crash": 49, "ride": 36.0}})", "Invalid MIDI note for ride" },
        { R"({"id": "user.a", "name": "   ", "revision": 1, "notes": {NOTES}})", "A mapping name is required." },
    };

    for (const auto& testCase : cases)
    {
        // A new record for each case, so that nothing decoded from one text can carry over into
        // the next.
        Mapping mapping;
        const auto result = decodeText (testCase.json, mapping);
        // A successful Result has an empty message, so a text that the decoder wrongly accepts
        // fails this comparison as well.
        EXPECT_EQ (result.getErrorMessage(), testCase.message) << testCase.json;
    }
}

// Only the name loses its outer spaces; the id, the source and the description keep theirs. The
// numbers lie on the edges of their ranges: the largest 32-bit int for the revision, 0 and 127 for
// notes.
TEST (PresetFormat, DecoderTrimsTheNameAndKeepsEverythingElse)
{
    Mapping mapping;
    const auto result = decodeText (R"({"id": " user.a ", "name": "  Kit  ", "revision": 2147483647, )"
                                    R"("sourcePresetId": " builtin.bfd3", "description": " mine ", )"
                                    R"("notes": {"ride": 0, "kick": 127, "snare": 38, "closed_hi_hat": 42, "open_hi_hat": 46, )"
                                    R"("low_tom": 43, "mid_tom": 47, "high_tom": 50, "crash": 49}})",
                                    mapping);
    // Stops here on failure, since the record's fields mean nothing after a refused decode.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (mapping.id, " user.a ");
    EXPECT_EQ (mapping.name, "Kit");
    EXPECT_EQ (mapping.revision, 2147483647);
    EXPECT_EQ (mapping.sourcePresetId, " builtin.bfd3");
    EXPECT_EQ (mapping.description, " mine ");
    // The text names ride first with 0 and kick second with 127, yet 127 lands at index 0 and 0 at
    // index 8: notes are placed by class name, not by their position in the text.
    EXPECT_EQ (mapping.notes, (std::array<int, kNumDrumClasses> { 127, 38, 42, 46, 43, 47, 50, 49, 0 }));
    EXPECT_FALSE (mapping.builtIn);
}

TEST (PresetFormat, EncoderWritesOptionalTextOnlyWhenPresentAndDecodesBackToTheSameRecord)
{
    auto plain = test::userMapping ("user.a", "Kit", 4);
    // Nine different values, so that two classes swapped on the way would show.
    plain.notes = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };

    const auto encoded = MappingStore::encodePreset (plain);
    // The second argument puts the JSON on one line. Comparing the text also fixes the order of
    // the keys, and that no key is written for a source or description the record does not have.
    EXPECT_EQ (juce::JSON::toString (encoded, true),
               R"({"id": "user.a", "name": "Kit", "revision": 4, "notes": {"kick": 1, "snare": 2, "closed_hi_hat": 3, )"
               R"("open_hi_hat": 4, "low_tom": 5, "mid_tom": 6, "high_tom": 7, "crash": 8, "ride": 9}})");

    auto full = plain;
    full.sourcePresetId = "builtin.bfd3";
    // An en dash as UTF-8 bytes and a pair of quotes: one character beyond ASCII and one that JSON
    // has to escape.
    full.description = "Mine \xe2\x80\x93 \"quoted\"";

    for (const auto& original : { plain, full })
    {
        Mapping decoded;
        // Goes from record to value and back without any text between, so a failure here lies in
        // the two functions and not in the JSON writer or parser. The builtIn flag is not
        // compared, as the encoded form has no key for it.
        ASSERT_TRUE (MappingStore::decodePreset (MappingStore::encodePreset (original), decoded).wasOk());
        EXPECT_EQ (decoded.id, original.id);
        EXPECT_EQ (decoded.name, original.name);
        EXPECT_EQ (decoded.revision, original.revision);
        EXPECT_EQ (decoded.sourcePresetId, original.sourcePresetId);
        EXPECT_EQ (decoded.description, original.description);
        EXPECT_EQ (decoded.notes, original.notes);
    }
}

// Validate judges one record by itself; validateState judges a whole set, adding the rules on ids
// and duplicates.
TEST (PresetFormat, ValidationOfRecordsAndSetsOfUserPresets)
{
    auto noName = test::userMapping ("user.a", " \t ");
    auto noRevision = test::userMapping ("user.a", "Kit", 0);
    auto badNote = test::userMapping ("user.a", "Kit");
    // Index 4 is low_tom, and 128 is one above the highest MIDI note.
    badNote.notes[4] = 128;
    EXPECT_EQ (MappingStore::Validate (noName).getErrorMessage(), "A mapping name is required.");
    EXPECT_EQ (MappingStore::Validate (noRevision).getErrorMessage(), "Mapping revision must be positive.");
    EXPECT_EQ (MappingStore::Validate (badNote).getErrorMessage(), "MIDI notes must be integers from 0 to 127.");

    const std::string notUser = "User mappings must have a nonempty user. ID and cannot replace built-ins.";
    // The id is a proper user id, so the flag alone must cause the refusal.
    auto flaggedBuiltIn = test::userMapping ("user.b", "Kit");
    flaggedBuiltIn.builtIn = true;

    struct Case
    {
        // Must hold at least one record, because the failure text below reads the first.
        std::vector<Mapping> mappings;
        std::string message;
    };

    // An empty message stands for a valid set. "user." has the prefix but nothing after it, and
    // "User.a" differs from the prefix in case. The last row breaks two rules, an empty name and
    // an id without the user prefix; getting the name message shows that a record's own rules come
    // before the rule on ids.
    const Case cases[] = {
        { { test::userMapping ("user.a", "One"), test::userMapping ("user.b", "Two") }, "" },
        { { test::userMapping ("builtin.general-midi", "Mine") }, notUser },
        { { test::userMapping ("user.", "Mine") }, notUser },
        { { test::userMapping ("User.a", "Mine") }, notUser },
        { { flaggedBuiltIn }, notUser },
        { { test::userMapping ("user.a", "One"), test::userMapping ("user.a", "Two") }, "Duplicate mapping ID: user.a" },
        { { test::userMapping ("builtin.x", "") }, "A mapping name is required." },
    };

    for (const auto& testCase : cases)
    {
        MappingStore::State state;
        state.mappings = testCase.mappings;
        EXPECT_EQ (MappingStore::validateState (state).getErrorMessage().toStdString(), testCase.message)
            << testCase.mappings.front().id;
    }
}

TEST (PresetFormat, FindSearchesBuiltInsFirstByExactId)
{
    MappingStore::State state;
    // The second record takes the id of a built-in. validateState refuses such a set, so the state
    // is put together by hand to show which of the two wins.
    state.mappings = { test::userMapping ("user.a", "Kit"), test::userMapping ("builtin.bfd3", "Shadow") };

    // Compares addresses, not contents: find returns a pointer into the built-in list or into the
    // given state, so a result is good only while that state and its vector stay unchanged.
    EXPECT_EQ (MappingStore::find (state, "builtin.bfd3"), &BuiltInMappings()[1]);
    EXPECT_EQ (MappingStore::find (state, "user.a"), &state.mappings[0]);
    EXPECT_EQ (MappingStore::find (state, "USER.A"), nullptr);
    EXPECT_EQ (MappingStore::find (state, "builtin.General-midi"), nullptr);
}

using PresetFileFixture = test::PresetFolderTest;

TEST_F (PresetFileFixture, IsWrittenByteForByteInTheFixedLayout)
{
    // The folder does not exist yet; the transaction below has to create it.
    MappingStore store (folder);

    auto mapping = test::userMapping ("user.kit1", "Kit", 3);
    mapping.sourcePresetId = "builtin.bfd3";
    mapping.description = "Mine \xe2\x80\x93 \"quoted\"";
    mapping.notes = { 35, 40, 42, 46, 41, 45, 48, 57, 59 };

    ASSERT_TRUE (store.transact ([&] (MappingStore::State& state) {
                          state.mappings.push_back (mapping);
                          return juce::Result::ok();
                      },
                                 nullptr)
                     .wasOk());

    // JUCE's JSON writer escapes characters beyond ASCII; the file is UTF-8 all the same.
    const std::string expected = "{\r\n"
                                 "  \"schemaVersion\": 1,\r\n"
                                 "  \"preset\": {\r\n"
                                 "    \"id\": \"user.kit1\",\r\n"
                                 "    \"name\": \"Kit\",\r\n"
                                 "    \"revision\": 3,\r\n"
                                 "    \"sourcePresetId\": \"builtin.bfd3\",\r\n"
                                 "    \"description\": \"Mine \\u2013 \\\"quoted\\\"\",\r\n"
                                 "    \"notes\": {\r\n"
                                 "      \"kick\": 35,\r\n"
                                 "      \"snare\": 40,\r\n"
                                 "      \"closed_hi_hat\": 42,\r\n"
                                 "      \"open_hi_hat\": 46,\r\n"
                                 "      \"low_tom\": 41,\r\n"
                                 "      \"mid_tom\": 45,\r\n"
                                 "      \"high_tom\": 48,\r\n"
                                 "      \"crash\": 57,\r\n"
                                 "      \"ride\": 59\r\n"
                                 "    }\r\n"
                                 "  }\r\n"
                                 "}";

    const auto contents = test::folderContents (folder);
    ASSERT_EQ (contents.size(), 1u) << "no staging file is left behind";
    ASSERT_EQ (contents.count ("Kit.json"), 1u);
    // Fixes CRLF line ends, two spaces of indentation and no line end after the last brace.
    EXPECT_EQ (contents.at ("Kit.json").toString().toStdString(), expected);
    // The size is compared too, since a string would not show a zero byte left at the end.
    EXPECT_EQ (contents.at ("Kit.json").getSize(), expected.size());
}

TEST_F (PresetFileFixture, FileNamesAreLegalBoundedAndInsideTheFolder)
{
    MappingStore store (folder);
    // No preset owns a file in this state, so the name alone decides.
    const MappingStore::State none;

    const juce::String clef = juce::String::fromUTF8 ("\xf0\x9d\x84\x9e"); // four bytes in UTF-8
    // 128 clefs are as many characters as the long "x" name is allowed to keep, but they take 512
    // bytes, so here the limit in bytes cuts first.
    juce::String clefs;
    for (int i = 0; i < 128; ++i)
        clefs << clef;

    struct Case
    {
        juce::String name;
        juce::String fileName;
    };

    // Characters that are not allowed in file names are dropped, and a name with nothing left
    // falls back to "Drum mapping". The ending turns ".." into the ordinary name "...json", which
    // no longer means the parent folder.
    const Case cases[] = {
        { "Kit", "Kit.json" },
        { "My \"kit\": a/b|c?", "My kit abc.json" },
        { "/:*?\\", "Drum mapping.json" },
        { juce::String::repeatedString ("x", 200), juce::String::repeatedString ("x", 128) + ".json" },
        { "~root", "~root.json" },
        { "..", "...json" },
        // 62 clefs are 248 bytes: with ".json" within 255 bytes, a 63rd would pass it.
        { clefs, juce::String::repeatedString (clef, 62) + ".json" },
    };

    for (const auto& testCase : cases)
    {
        const auto file = store.fileForSave (none, test::userMapping ("user.x", testCase.name.toStdString()));
        // The parent is checked apart from the name, because JUCE takes a path starting with "~"
        // as absolute: a file could have the right name and still lie elsewhere.
        EXPECT_EQ (file.getParentDirectory(), folder) << testCase.name;
        EXPECT_EQ (file.getFileName(), testCase.fileName) << testCase.name;
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
    }
}

TEST_F (PresetFileFixture, APresetKeepsItsFileWhileItsIdAndNameStayTheSame)
{
    MappingStore store (folder);
    MappingStore::State state;
    state.mappings = { test::userMapping ("user.a", "Kit") };
    // A file name that "Kit" would not produce, so the result shows whether the path came from the
    // state or was built from the name.
    state.files["user.a"] = folder.getChildFile ("named by hand.json");

    EXPECT_EQ (store.fileForSave (state, test::userMapping ("user.a", "Kit")).getFileName(), "named by hand.json");
    // A change of letter case counts as a new name, so the old path is given up.
    EXPECT_EQ (store.fileForSave (state, test::userMapping ("user.a", "kit")).getFileName(), "kit.json");
    // The same name under another id does not inherit the path either.
    EXPECT_EQ (store.fileForSave (state, test::userMapping ("user.b", "Kit")).getFileName(), "Kit.json");

    auto builtIn = BuiltInMappings().front();
    EXPECT_EQ (store.fileForSave (state, builtIn).getFileName(), "General MIDI.json");
}
} // namespace DrumMidi
