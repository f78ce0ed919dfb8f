/*
 * Compares the decoder's built-in class table with the JSON table in the resources folder, column
 * by column and in the same class order, then checks the allowed range of the class thresholds.
 * The first test catches an edit made to just one of the two tables; the second tries
 * areValidClassThresholds at both ends of the range and just outside them.
 */
#include "analysis/DrumTranscription.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The class table of the embedded model as the training tool reads it.
juce::var readToolTable()
{
    // The path climbs two levels from the test data folder, so moving that folder breaks the
    // lookup.
    const auto file = lyrax::test::testDataFolder().getParentDirectory().getParentDirectory().getChildFile (
        "resources/model/drum-classes.json");
    // This does not stop the test; a missing file parses to an empty value, and the null check on
    // the class array ends it.
    EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    return juce::JSON::parse (file);
}
} // namespace

// The plug-in decodes with DrumTranscription::kClasses; the model was trained, calibrated
// and scored with the tool's copy. Every column must agree, the latency offsets to the bit.
TEST (DrumClassTable, EqualsTheTableTheTrainingToolReads)
{
    const auto table = readToolTable();
    const auto* classes = table["classes"].getArray();
    ASSERT_NE (classes, nullptr);
    // The loop below indexes the JSON array by the built-in table's size, so the counts must agree
    // first.
    ASSERT_EQ (classes->size(), DrumTranscription::kNumClasses);

    for (size_t i = 0; i < DrumTranscription::kClasses.size(); ++i)
    {
        const auto& row = DrumTranscription::kClasses[i];
        const auto& tool = classes->getReference (static_cast<int> (i));
        SCOPED_TRACE (row.className);
        EXPECT_EQ (tool["name"].toString(), juce::String (row.className));
        EXPECT_EQ (static_cast<int> (tool["midi_note"]), row.midiNote);
        // JSON numbers arrive as doubles. Narrowing gives the same float as the literal 0.9f,
        // whereas the double 0.9 would not equal it.
        EXPECT_EQ (static_cast<float> (static_cast<double> (tool["default_threshold"])), row.defaultThreshold);
        EXPECT_EQ (static_cast<int> (tool["peak_radius"]), row.peakRadius);
        EXPECT_EQ (static_cast<int> (tool["min_gap_frames"]), row.minGapFrames);
        // Compared as a double, without narrowing, so that no difference is rounded away.
        EXPECT_EQ (static_cast<double> (tool["latency_offset"]), row.latencyOffset);
    }

    const auto* range = table["class_threshold_range"].getArray();
    ASSERT_NE (range, nullptr);
    ASSERT_EQ (range->size(), 2);
    EXPECT_EQ (static_cast<float> (static_cast<double> (range->getReference (0))), DrumTranscription::kLowestClassThreshold);
    EXPECT_EQ (static_cast<float> (static_cast<double> (range->getReference (1))), DrumTranscription::kHighestClassThreshold);
}

TEST (DrumClassTable, ThresholdsAreValidOnlyWhenEveryClassLiesInTheRange)
{
    struct Case
    {
        const char* name;
        int classIndex;
        float threshold;
        bool valid;
    };
    // NaN needs its own case: every ordered comparison with it is false, so a test for "too low or
    // too high" would let it pass.
    const Case cases[] = {
        { "the defaults", 0, DrumTranscription::kDefaultClassThresholds[0], true },
        { "the lowest end", 3, 0.001f, true },
        { "the highest end", 8, 0.999f, true },
        { "just below", 4, 0.0009f, false },
        { "just above", 7, 0.9995f, false },
        { "not a number", 1, std::numeric_limits<float>::quiet_NaN(), false },
    };

    for (const auto& c : cases)
    {
        // Starting from the defaults each time leaves one changed class to decide the result.
        auto thresholds = DrumTranscription::kDefaultClassThresholds;
        thresholds[static_cast<size_t> (c.classIndex)] = c.threshold;
        EXPECT_EQ (DrumTranscription::areValidClassThresholds (thresholds), c.valid) << c.name;
    }
}
