#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "analysis/DrumModelResource.h"
#include "analysis/DrumTranscription.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/TestData.h"

#include "LyraxResourcesConfig.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

using lyrax::test::ScopedLogCapture;

TEST (LyraxProcessingAlgorithmFactory, MakesTheDrumTranscriberWhateverTheIdentifier)
{
    for (const auto* identifier : { "derod", "com.zodivodoruri.lyrax.algorithm.derod", "piano", "" })
    {
        const auto algorithm = LyraxProcessingAlgorithmFactory::Create (identifier, {}, 0.5f,
                                                                        DrumTranscription::kDefaultClassThresholds);
        ASSERT_NE (algorithm, nullptr) << identifier;
        EXPECT_EQ (algorithm->getName(), "derod");
    }
}

TEST (LyraxProcessingAlgorithmFactory, LoadsTheEmbeddedModelWhenTheBuildHadOne)
{
    const auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", {}, 0.5f,
                                                                    DrumTranscription::kDefaultClassThresholds);
    const ScopedLogCapture log;

    if (LYRAX_HAS_EMBEDDED_DRUM_MODEL == 0)
    {
        EXPECT_FALSE (algorithm->LoadModel ("derod"));
        EXPECT_EQ (log.lines(), juce::StringArray ("No valid external or embedded drum ONNX model was available"));
        return;
    }

    EXPECT_TRUE (algorithm->LoadModel ("derod"));
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (LyraxProcessingAlgorithmFactory, ExpectsTheDigestOfTheEmbeddedModel)
{
    const auto embedded = DrumModelResource::embedded();

    if (LYRAX_HAS_EMBEDDED_DRUM_MODEL == 0)
    {
        EXPECT_EQ (embedded.data, nullptr);
        EXPECT_EQ (embedded.size, 0u);
        EXPECT_TRUE (embedded.expectedDigest.empty());
        return;
    }

    EXPECT_EQ (juce::SHA256 (embedded.data, embedded.size).toHexString().toStdString(), embedded.expectedDigest);

    // A file with the same bytes is accepted in the embedded model's place.
    const lyrax::test::ScopedTemporaryFolder folder;
    const auto copy = folder.getChildFile ("drums.onnx");
    ASSERT_TRUE (copy.replaceWithData (embedded.data, embedded.size));

    const auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", copy, 0.5f,
                                                                    DrumTranscription::kDefaultClassThresholds);
    const ScopedLogCapture log;
    EXPECT_TRUE (algorithm->LoadModel ("derod"));
    EXPECT_TRUE (log.lines().isEmpty());
}
