#include "analysis/DrumTranscription.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "tests/analysis/FakeAnalysisCallbacks.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

// The embedded graph runs the network over a recording chunk by chunk (about 24 s each), so
// that a long recording needs the memory of one chunk at a time. tools/drum-model/golden.py
// ran the same network over the whole recording at once, the example played 13 times in a
// row (about a minute, three chunks), and wrote the notes it made; the pipeline must make the
// same notes. Velocities and strengths may differ by rounding (the chunks add up the clip's
// statistics in another order).
TEST (EmbeddedDrumModel, ALongRecordingGivesTheNotesOfTheNetworkRunOverItWhole)
{
    const auto golden = juce::JSON::parse (lyrax::test::testDataFile ("drum-model/long-groove.json"));
    const auto* expected = golden["notes"].getArray();
    ASSERT_NE (expected, nullptr);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto example = lyrax::test::testDataFolder().getParentDirectory().getSiblingFile ("resources/examples")
                             .getChildFile ("drum-groove.wav");
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (example));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 1u);
    ASSERT_EQ (reader->sampleRate, 44100.0);

    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> once (1, length);
    ASSERT_TRUE (reader->read (&once, 0, length, 0, true, false));

    const auto repeats = static_cast<int> (golden["repeats"]);
    std::vector<float> audio;
    for (int i = 0; i < repeats; ++i)
        audio.insert (audio.end(), once.getReadPointer (0), once.getReadPointer (0) + length);

    const auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", {}, 0.5f,
                                                                    DrumTranscription::kDefaultClassThresholds);
    ASSERT_TRUE (algorithm->LoadModel ("derod"));
    lyrax::test::FakeAnalysisCallbacks callbacks ({ audio });
    const auto results = algorithm->ComputeMidi (&callbacks, 0, static_cast<juce::int64> (audio.size()), 44100.0, 1,
                                                 nullptr, false);
    ASSERT_NE (results, nullptr);
    ASSERT_NE (results->notes, nullptr);
    ASSERT_EQ (results->notes->events.size(), static_cast<size_t> (expected->size()));

    for (size_t i = 0; i < results->notes->events.size(); ++i)
    {
        const auto& note = *results->notes->events[i];
        const auto& want = expected->getReference (static_cast<int> (i));
        SCOPED_TRACE ("note " + juce::String (static_cast<int> (i)));
        EXPECT_EQ (note.startFrame, static_cast<int> (want[0]));
        EXPECT_EQ (note.note, static_cast<int> (want[1]));
        EXPECT_EQ (note.startSecs, static_cast<float> (static_cast<double> (want[2])));
        EXPECT_NEAR (note.velocity, static_cast<double> (want[3]), 1.0e-4);
        EXPECT_NEAR (note.amplitude, static_cast<double> (want[4]), 1.0e-4);
    }
}
