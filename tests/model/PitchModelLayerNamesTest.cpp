/*
 * Pins the static helpers of PitchModel that take layer names apart. GetLayerNameParts reads
 * track|clip with an optional :kind, GetPartsOfCombinedName reads just track and clip, and
 * SanatizeRegionSeqName strips bars from a name, which leaves the first bar of a layer name free
 * to act as the separator.
 */
#include "model/PitchModel.h"

#include <gtest/gtest.h>

TEST (PitchModelLayerNames, SplitsTrackClipAndAKnownKind)
{
    struct Case
    {
        juce::String name;
        juce::StringArray parts;
    };
    // The last name is written in pieces because a hex escape takes in every hex digit after it:
    // \xa4 followed directly by c would be read as one escape.
    const Case cases[] = {
        { "a|b:spec", { "a", "b", "spec" } },
        { "a|b:pitch", { "a", "b", "pitch" } },
        { "a|b:midi", { "a", "b", "midi" } },
        { "a|b:onset", { "a", "b", "onset" } },
        { "a|b:other", { "a", "b:other" } },
        { "a|b:MIDI", { "a", "b:MIDI" } },        // kinds are case-sensitive
        { "a|b:c:midi", { "a", "b:c", "midi" } }, // only the last colon separates a kind
        { "a|b:midi:x", { "a", "b:midi:x" } },
        { "a|:spec", { "a", "", "spec" } },
        { "a|b|c", { "a", "b|c" } }, // only the first bar separates the track
        { "a", { "a" } },
        { "|b", { "", "b" } },
        { "a|", { "a", "" } },
        { "", { "" } },
        { juce::String::fromUTF8 ("tr\xc3\xa4"
                                  "ck|cl\xc3\xad"
                                  "p:spec"),
          { juce::String::fromUTF8 ("tr\xc3\xa4"
                                    "ck"),
            juce::String::fromUTF8 ("cl\xc3\xad"
                                    "p"),
            "spec" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PitchModel::GetLayerNameParts (c.name), c.parts) << c.name;
}

TEST (PitchModelLayerNames, SplitsACombinedNameOnlyAtAnInnerBar)
{
    struct Case
    {
        const char* name;
        const char* track;
        const char* clip;
    };
    const Case cases[] = {
        { "a|b|c", "a", "b|c" },
        { "a|b", "a", "b" },
        { "|b", "", "" },
        { "a|", "", "" },
        { "ab", "", "" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        // Filled beforehand, so that names without an inner bar prove that both outputs are
        // emptied and not just left alone.
        juce::String track ("stale"), clip ("stale");
        PitchModel::GetPartsOfCombinedName (c.name, track, clip);
        EXPECT_EQ (track, c.track) << c.name;
        EXPECT_EQ (clip, c.clip) << c.name;
    }
}

TEST (PitchModelLayerNames, SanitisingRemovesEveryBarAndNothingElse)
{
    EXPECT_EQ (PitchModel::SanatizeRegionSeqName (std::string ("|dr|ums ~1|")), "drums ~1");
    // The spaces on both sides of the bar stay, which leaves two in a row.
    EXPECT_EQ (PitchModel::SanatizeRegionSeqName (juce::String ("Kick | Snare: 2")), "Kick  Snare: 2");
    EXPECT_EQ (PitchModel::SanatizeRegionSeqName (std::string()), "");
}
