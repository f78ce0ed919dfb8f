/*
 * Tests that the factory makes the drum transcriber for each identifier tried and that it loads
 * its model, either the embedded one or a file given in its place. Loading counts as successful
 * only when it returns true and writes nothing to the log. The digest test ties the two sources
 * together: it hashes the embedded bytes, then writes them to a file and loads that.
 */
#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "analysis/DrumModelResource.h"
#include "analysis/DrumTranscription.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/TestData.h"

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

TEST (LyraxProcessingAlgorithmFactory, LoadsTheEmbeddedModel)
{
    const auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", {}, 0.5f,
                                                                    DrumTranscription::kDefaultClassThresholds);
    // Starts after the algorithm is made, so only lines written by the loading itself are counted.
    const ScopedLogCapture log;

    EXPECT_TRUE (algorithm->LoadModel ("derod"));
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST (LyraxProcessingAlgorithmFactory, ExpectsTheDigestOfTheEmbeddedModel)
{
    const auto embedded = DrumModelResource::embedded();

    // The digest is compared as text, so the expected one has to be lowercase hexadecimal as JUCE
    // writes it.
    EXPECT_EQ (juce::SHA256 (embedded.data, embedded.size).toHexString().toStdString(), embedded.expectedDigest);

    // A file with the same bytes is accepted in the embedded model's place.
    const lyrax::test::ScopedTemporaryFolder folder;
    const auto copy = folder.getChildFile ("drums.onnx");
    ASSERT_TRUE (copy.replaceWithData (embedded.data, embedded.size));

    // The second argument names the model file; the other tests pass an empty one and so get the
    // embedded model.
    const auto algorithm = LyraxProcessingAlgorithmFactory::Create ("derod", copy, 0.5f,
                                                                    DrumTranscription::kDefaultClassThresholds);
    const ScopedLogCapture log;
    EXPECT_TRUE (algorithm->LoadModel ("derod"));
    EXPECT_TRUE (log.lines().isEmpty());
}
