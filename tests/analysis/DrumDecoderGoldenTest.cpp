/*
 * Replays recorded decodes through DrumDecoder and compares every note with the recorded one. The
 * JSON file holds named activation sets and a list of decodes, each naming its set and giving
 * sensitivity, thresholds, clip length and expected notes. For each decode a new decoder is built,
 * given the two matrices and run once, so no setting carries over to the next.
 */
#include "analysis/DrumDecoder.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<Block2d<float>> readMatrix (const juce::var& rows)
{
    // A missing or empty array gives null, which reaches the decoder as a missing matrix.
    const auto* array = rows.getArray();
    if (array == nullptr || array->isEmpty())
        return nullptr;

    // Rows are classes and columns are frames. The first row sets the width for all, so every row
    // needs the same length.
    auto matrix = std::make_shared<Block2d<float>> (array->size(), rows[0].size());
    for (int row = 0; row < matrix->numRows; ++row)
        for (int frame = 0; frame < matrix->numCols; ++frame)
            matrix->at (row, frame) = static_cast<float> (static_cast<double> (rows[row][frame]));
    return matrix;
}
} // namespace

// The training tool calibrates and scores the model with its own port of the decoder
// (tools/drum-model/dm/decoder.py). tools/drum-model/golden.py wrote what that port makes of
// a groove-like and a dense set of activations at several settings; the plug-in's decoder
// must make exactly the same notes of them.
TEST (DrumDecoderGolden, MakesTheNotesOfTheTrainingToolsDecoder)
{
    const auto golden = juce::JSON::parse (lyrax::test::testDataFile ("drum-decoder/golden.json"));
    const auto* decodes = golden["decodes"].getArray();
    ASSERT_NE (decodes, nullptr);
    // With an empty list the loop would compare nothing and the test would pass.
    ASSERT_FALSE (decodes->isEmpty());

    for (const auto& decode : *decodes)
    {
        const auto name = decode["activations"].toString();
        // Decodes refer to their activations by name, so one set can serve several settings.
        const auto activations = golden["activations"][juce::Identifier (name)];
        const auto sensitivity = static_cast<float> (static_cast<double> (decode["sensitivity"]));
        SCOPED_TRACE (name + " at sensitivity " + juce::String (sensitivity));

        std::array<float, DrumTranscription::kNumClasses> thresholds {};
        // Checked before the copy, which would otherwise fill the thresholds from entries that do
        // not exist.
        ASSERT_EQ (decode["thresholds"].size(), DrumTranscription::kNumClasses);
        for (size_t i = 0; i < thresholds.size(); ++i)
            thresholds[i] = static_cast<float> (static_cast<double> (decode["thresholds"][static_cast<int> (i)]));

        DrumDecoder decoder (sensitivity, thresholds, static_cast<double> (decode["clip_seconds"]));
        decoder.SetActivations ({ { "onset", readMatrix (activations["onset"]) },
                                  { "velocity", readMatrix (activations["velocity"]) } });
        const auto notes = decoder.ConvertToNoteEvents();

        const auto* expected = decode["notes"].getArray();
        ASSERT_NE (expected, nullptr);
        // This has to stop the test on a difference, because the loop indexes the expected notes
        // by the decoded count.
        ASSERT_EQ (notes->events.size(), static_cast<size_t> (expected->size()));

        for (size_t i = 0; i < notes->events.size(); ++i)
        {
            const auto& note = *notes->events[i];
            const auto& want = expected->getReference (static_cast<int> (i));
            SCOPED_TRACE ("note " + juce::String (static_cast<int> (i)));
            // An expected note is an array in fixed order: start frame, MIDI note, start seconds,
            // velocity, amplitude. The last three are narrowed to float and must then match
            // without tolerance.
            EXPECT_EQ (note.startFrame, static_cast<int> (want[0]));
            EXPECT_EQ (note.note, static_cast<int> (want[1]));
            EXPECT_EQ (note.startSecs, static_cast<float> (static_cast<double> (want[2])));
            EXPECT_EQ (note.velocity, static_cast<float> (static_cast<double> (want[3])));
            EXPECT_EQ (note.amplitude, static_cast<float> (static_cast<double> (want[4])));
        }
    }
}
