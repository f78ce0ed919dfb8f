/*
 * Checks equality and hashing of AnalysisKey apart: keys that differ in a single field must
 * compare unequal, and the hasher's result is recomputed by hand, so any change to the mixing
 * shows up here.
 */
#include "model/AnalysisKey.h"

#include <gtest/gtest.h>

#include <functional>

TEST (AnalysisKey, ComparesEveryFieldExactly)
{
    const AnalysisKey key { "clip 1", "drums", 1, AnalysisKey::kNoteResults };

    // The plain 0 must equal kNoteResults, so this also fixes that constant's value.
    EXPECT_EQ (key, (AnalysisKey { "clip 1", "drums", 1, 0 }));
    EXPECT_NE (key, (AnalysisKey { "Clip 1", "drums", 1, 0 }));
    EXPECT_NE (key, (AnalysisKey { "clip 1", "Drums", 1, 0 }));
    EXPECT_NE (key, (AnalysisKey { "clip 1", "drums", 0, 0 }));
    EXPECT_NE (key, (AnalysisKey { "clip 1", "drums", 1, AnalysisKey::kSpectrogram }));
    // The same two texts with their fields swapped are a different key.
    EXPECT_NE (key, (AnalysisKey { "drums", "clip 1", 1, 0 }));
}

TEST (AnalysisKey, HashMixesTheFourPartsAsDocumented)
{
    const AnalysisKey key { "a~1", "drums", 1, AnalysisKey::kSpectrogram };
    const uint64_t h1 = std::hash<std::string> {}(key.clipName);
    const uint64_t h2 = std::hash<std::string> {}(key.trackName);
    const uint64_t expected = ((0x9E3779B97F4A7C15ull + 1u) ^ h2) ^ (0x9E3779B1ull * ((h1 * 0x4E67C6A7ull) ^ 1u));
    EXPECT_EQ (AnalysisKeyHasher {}(key), expected);

    // A negative number is widened with its sign.
    const AnalysisKey negative { "a", "b", -1, 0 };
    const uint64_t n1 = std::hash<std::string> {}("a");
    const uint64_t n2 = std::hash<std::string> {}("b");
    // The last field is 0, so nothing is added to the first constant; -1 becomes 64 one bits.
    EXPECT_EQ (AnalysisKeyHasher {}(negative),
               (0x9E3779B97F4A7C15ull ^ n2) ^ (0x9E3779B1ull * ((n1 * 0x4E67C6A7ull) ^ ~0ull)));
}
