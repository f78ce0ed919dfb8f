// The whole road with the embedded drum model: the example recording as a host audio
// source, a track request with an editor open, and the host reading the clip's notes
// after its next model update.

#include "LyraxResourcesConfig.h"
#include "analysis/AudioFileAnalysisCallbacks.h"
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "model/core/Identifiers.h"
#include "tests/ara/support/TranscriptionFixture.h"
#include "tests/support/TestData.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace lyrax::test
{
namespace
{
    // The fixture's scripted algorithm gives way to the real factory here, and the notes that came
    // through the host are compared with a direct run over the same file, so the expected values
    // follow the embedded model.
    class TranscriptionEndToEndTest : public TranscriptionFixture
    {
    protected:
        static juce::File exampleRecording()
        {
            // For a data folder at <root>/tests/data, the parent is <root>/tests and its sibling
            // path is <root>/resources/examples.
            return testDataFolder().getParentDirectory().getSiblingFile ("resources/examples").getChildFile ("drum-groove.wav");
        }
    };

    TEST_F (TranscriptionEndToEndTest, TheHostReadsTheNotesOfTheEmbeddedModel)
    {
        // This must come before the track request, whose task is made with this maker.
        controller().algorithmMaker = &LyraxProcessingAlgorithmFactory::Create;

        arakit::PlaybackRegion* region = nullptr;
        host->edit ([&] {
            auto* source = host->addAudioSourceFromFile (exampleRecording(), "groove");
            // An ASSERT inside the lambda leaves just the lambda, so a recording that cannot be
            // opened shows up below as a region that is still null.
            ASSERT_NE (source, nullptr);
            host->setSampleAccess (source, true);
            arakit::AudioModificationProperties properties;
            properties.persistentID = "groove";
            // The region spans the recording from its first to its last sample; a shorter one
            // would drop notes that the direct run keeps, and the counts would differ.
            const auto seconds = static_cast<double> (source->getSampleCount()) / source->getSampleRate();
            region = addRegion (host->addAudioModification (source, properties), addTrack ("Drums"), 0.0, seconds);
        });
        ASSERT_NE (region, nullptr);
        openEditor();

        controller().onAnalyzeTrackCallback ("Drums");
        // This waits for the computation alone. The model update that follows collects the
        // finished task.
        runningTask().future.wait();
        const auto notices = modelUpdate();

        // The search runs from the back because the last progress notice is the one that must say
        // completed.
        const auto progress = std::find_if (notices.rbegin(), notices.rend(), [] (const auto& notice) {
            return notice.kind == arakit::host::ModelUpdateNotice::Kind::analysisProgress;
        });
        ASSERT_NE (progress, notices.rend());
        EXPECT_EQ (progress->progressState, arakit::AnalysisProgressState::completed);

        const auto content = host->readNoteContent (region);
        ASSERT_TRUE (content.has_value());
        EXPECT_EQ (content->grade, arakit::ContentGrade::detected);

        // The same algorithm run straight over the file.
        const auto trackIndex = model().GetIndexOfGroup ("Drums");
        // Note start and drum thresholds are read from the track's own state, so both runs work
        // with the same settings.
        auto algorithm = LyraxProcessingAlgorithmFactory::Create (
            "derod", {}, static_cast<float> (static_cast<double> (model().getState().getChild (trackIndex).getProperty (IDs::NoteStart))),
            model().GetDrumClassThresholds (trackIndex));
        ASSERT_NE (algorithm, nullptr);
        ASSERT_TRUE (algorithm->LoadModel ("derod"));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::String problem;
        const auto input = AudioFileInput::open (formats, exampleRecording(), problem);
        ASSERT_NE (input, nullptr) << problem;
        AudioFileAnalysisCallbacks callbacks (*input, [] (float) {});
        const auto direct = algorithm->ComputeMidi (&callbacks, 0, input->getLengthInSamples(), input->getSampleRate(),
                                                    input->getNumChannels(), nullptr, true);
        ASSERT_NE (direct, nullptr);
        ASSERT_NE (direct->notes, nullptr);

        ASSERT_EQ (content->notes.size(), direct->notes->size());
        // Two empty lists would also be equal, so a minimum count makes the comparison mean
        // something.
        ASSERT_GT (content->notes.size(), 10u);
        for (size_t i = 0; i < content->notes.size(); ++i)
        {
            const auto& expected = *direct->notes->events[i];
            EXPECT_EQ (content->notes[i].pitchNumber, expected.note) << i;
            // Widening a float to double is exact, and the region plays the audio from 0 s at 0 s,
            // so no tolerance is needed.
            EXPECT_EQ (double { content->notes[i].startPosition }, static_cast<double> (expected.startSecs)) << i;
            EXPECT_EQ (content->notes[i].volume, expected.velocity) << i;
        }
    }
} // namespace
} // namespace lyrax::test
