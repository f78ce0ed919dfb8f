/*
 * Pins the built-in kits to a table of IDs, names, notes and description openings, in list order.
 * Users' saved choices may refer to an ID, so a change to this table is a change of data and not
 * of layout. The second test ties a default-constructed Mapping to the first kit's notes.
 */
#include "drummidi/BuiltInMappings.h"

#include <gtest/gtest.h>

namespace DrumMidi
{
TEST (BuiltInMappings, AreTheEightKitsInOrderWithTheirNotesAndDescriptions)
{
    struct Expected
    {
        const char* id;
        const char* name;
        std::array<int, kNumDrumClasses> notes;
        const char* descriptionStart;
    };

    // The Abbey Road name is split after \x93 because a hex escape takes in all hex digits that
    // follow it; in one literal, the 80 of 80s would become part of the escape.
    const Expected expected[] = {
        { "builtin.general-midi", "General MIDI", { 36, 38, 42, 46, 43, 47, 50, 49, 51 }, "Original nine-class GM mapping." },
        { "builtin.bfd3", "BFD3", { 24, 26, 30, 34, 31, 35, 38, 72, 60 }, "BFD3: closed/open hi-hat tip" },
        { "builtin.superior-drummer-3", "Superior Drummer 3", { 36, 38, 42, 46, 43, 47, 48, 49, 51 }, "Toontrack standard mapping" },
        { "builtin.addictive-drums-2", "Addictive Drums 2", { 36, 38, 49, 57, 65, 69, 71, 77, 60 }, "AD2 Standard keymap" },
        { "builtin.ezdrummer-3", "EZdrummer 3", { 36, 38, 42, 46, 43, 47, 48, 49, 51 }, "EZdrummer 3 standard mapping" },
        { "builtin.abbey-road-50s-80s", "Abbey Road 50s\xe2\x80\x93"
                                        "80s",
          { 36, 38, 42, 78, 41, 45, 47, 55, 51 },
          "Native Instruments Abbey Road" },
        { "builtin.ssd55", "SSD5.5", { 36, 38, 42, 71, 41, 47, 48, 55, 51 }, "Qualified acoustic kits" },
        { "builtin.modo-drum", "MODO DRUM", { 36, 38, 42, 46, 43, 47, 50, 49, 51 }, "" },
    };

    const auto& builtIns = BuiltInMappings();
    // Must stop the test on a mismatch, as the loop uses the size of builtIns to index expected.
    ASSERT_EQ (builtIns.size(), std::size (expected));

    for (size_t index = 0; index < builtIns.size(); ++index)
    {
        SCOPED_TRACE (expected[index].id);
        const auto& mapping = builtIns[index];
        EXPECT_EQ (mapping.id, expected[index].id);
        EXPECT_EQ (mapping.name, expected[index].name);
        EXPECT_EQ (mapping.notes, expected[index].notes);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the description begins with this text. An empty text matches any description, so the
        // last kit's is checked separately below.
        EXPECT_EQ (mapping.description.rfind (expected[index].descriptionStart, 0), 0u) << mapping.description;
        EXPECT_TRUE (mapping.builtIn);
        EXPECT_EQ (mapping.revision, 1);
        EXPECT_TRUE (mapping.sourcePresetId.empty());
    }

    EXPECT_TRUE (builtIns.back().description.empty());
    EXPECT_EQ (builtIns[3].description, "AD2 Standard keymap, sticks: closed hi-hat 1 tip, open D, Tom 4/2/1 open hits, "
                                        "Cymbal 1 hit and Ride 1 tip. Not the GM input preset.");
    EXPECT_EQ (&BuiltInMappings(), &builtIns) << "built once and returned by reference";
}

TEST (BuiltInMappings, ANewRecordHasTheGeneralMidiNotesAndRevisionOne)
{
    const Mapping fresh;
    EXPECT_EQ (fresh.notes, kCanonicalNotes);
    // Ties the constant to the first kit, so that neither can change alone.
    EXPECT_EQ (kCanonicalNotes, BuiltInMappings().front().notes);
    EXPECT_FALSE (fresh.builtIn);
    EXPECT_EQ (fresh.revision, 1);
    EXPECT_TRUE (fresh.id.empty() && fresh.name.empty() && fresh.sourcePresetId.empty() && fresh.description.empty());
}
} // namespace DrumMidi
