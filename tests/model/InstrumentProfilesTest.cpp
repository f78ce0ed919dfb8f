/*
 * Looks up instrument profiles by key, first in the table a PitchModel fills for itself and then
 * in one filled by hand. Keys are compared in lower case and are separate from the profileName
 * stored in the value. Adding, replacing and removing go through the same key rule, and g_default
 * supplies the plain values with an empty name.
 */
#include "model/InstrumentProfiles.h"
#include "model/PitchModel.h"

#include <gtest/gtest.h>

TEST (InstrumentProfiles, TheModelRegistersThreeProfilesFoundByLowerCasedName)
{
    PitchModel model;

    struct Case
    {
        // The text handed to GetInstrumentProfile, in any letter case; "Grand Piano" finds the key
        // "grand piano", whose profile is named "ac piano".
        const char* lookup;
        const char* profileName; // nullptr: not registered
        float sensitivity;
    };
    const Case cases[] = {
        { "general", "general", 0.6f },
        { "GENERAL", "general", 0.6f },
        { "Grand Piano", "ac piano", 0.65f },
        { "guitar dist", "guitar dist", 0.3f },
        { "grand  piano", nullptr, 0.0f }, // spaces count
        { "ac piano", nullptr, 0.0f },     // the profile's own name is not its key
        { "", nullptr, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lookup);
        const auto* profile = model.GetInstrumentProfile (c.lookup);
        if (c.profileName == nullptr)
        {
            EXPECT_EQ (profile, nullptr);
            continue;
        }

        ASSERT_NE (profile, nullptr);
        EXPECT_EQ (profile->profileName, c.profileName);
        EXPECT_FLOAT_EQ (profile->config.sensitivity, c.sensitivity);
        // From here on the three profiles agree; only name and sensitivity differ between them.
        EXPECT_EQ (profile->config.lowestNote, 21);
        EXPECT_EQ (profile->config.highestNote, 127);
        EXPECT_FALSE (profile->config.showPitchBendsDefault);
        EXPECT_FLOAT_EQ (profile->config.frameThreshold, 0.3f);
        EXPECT_FLOAT_EQ (profile->config.reservedValue, -2.0f);
        EXPECT_EQ (profile->config.minNoteFrames, 5);
        EXPECT_EQ (profile->reservedProfileValue, 0);
    }
}

TEST (InstrumentProfiles, AddingUnderATakenKeyReplacesTheValuesAndKeepsTheKey)
{
    InstrumentProfiles table;
    // The inner braces fill the config by position: notes 21 to 127, two switches, sensitivity
    // 0.6, frame threshold 0.3, reservedValue -2 and 5 frames. The last 0 is reservedProfileValue.
    table.Add ("general", { "general", { 21, 127, false, false, 0.6f, 0.3f, -2.0f, 5 }, 0 });
    // Every value differs from the first entry, so a field left over from it would show.
    table.Add ("General", { "replaced", { 30, 90, true, true, 0.2f, 0.5f, 1.0f, 3 }, 7 });

    ASSERT_EQ (table.profiles.size(), 1u);
    // The key stays lower case although the second Add wrote "General".
    EXPECT_EQ (table.profiles.begin()->first, "general");
    const auto* profile = table.Get ("GENERAL");
    ASSERT_NE (profile, nullptr);
    EXPECT_EQ (profile->profileName, "replaced");
    EXPECT_EQ (profile->config.lowestNote, 30);
    EXPECT_TRUE (profile->config.showPitchBendsDefault);
    EXPECT_FLOAT_EQ (profile->config.sensitivity, 0.2f);
    EXPECT_EQ (profile->reservedProfileValue, 7);

    table.Remove ("GeNeRaL");
    EXPECT_EQ (table.Get ("general"), nullptr);
    table.Remove ("general"); // removing what is not there is harmless
}

TEST (InstrumentProfiles, DefaultProfileHasTheValuesOfGeneralWithoutAName)
{
    EXPECT_EQ (g_default.profileName, "");
    EXPECT_EQ (g_default.config.lowestNote, 21);
    EXPECT_EQ (g_default.config.highestNote, 127);
    EXPECT_FLOAT_EQ (g_default.config.sensitivity, 0.6f);
    EXPECT_FALSE (g_default.config.showPitchBendsDefault);
}
