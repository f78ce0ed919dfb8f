/*
 * Takes DrumProcessingAlgorithm from the choice of a model to finished notes, with small fixture
 * networks and with FakeAnalysisCallbacks as both the source of audio and the record of reads and
 * progress. A model must be loaded before ComputeMidi can give a result; it then reads in chunks,
 * averages the channels, resamples to 44100 Hz, gates, normalises, runs the network on whole
 * frames and decodes. Since many failures end in the same null result, the tests tell them apart
 * by log lines, progress values and read counts. The pass-through fixture returns input samples as
 * activations, so expected values can be traced to sample positions.
 */
#include "analysis/DrumProcessingAlgorithm.h"
#include "analysis/DrumSignalConditioning.h"
#include "analysis/DrumTranscription.h"
#include "analysis/LyraxAlgoHelpers.h"
#include "analysis/ONNX_Support.h"
#include "analysis/SimpleSpeexResampler.h"
#include "tests/analysis/FakeAnalysisCallbacks.h"
#include "tests/analysis/FixtureModel.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using lyrax::test::FakeAnalysisCallbacks;
using lyrax::test::FixtureModel;
using lyrax::test::ScopedLogCapture;

using Thresholds = std::array<float, DrumTranscription::kNumClasses>;

constexpr auto kDefaults = DrumTranscription::kDefaultClassThresholds;

// The resource carries a plain pointer and a size, so whatever holds the model bytes, a
// FixtureModel or a string, has to outlive the loading. An empty modelFile means that only the
// embedded model is tried.
std::unique_ptr<DrumProcessingAlgorithm> makeAlgorithm (const DrumModelResource& embedded,
                                                        const juce::File& modelFile = {},
                                                        float sensitivity = 0.5f,
                                                        Thresholds thresholds = kDefaults)
{
    return std::make_unique<DrumProcessingAlgorithm> (modelFile, sensitivity, thresholds, embedded);
}

// An algorithm with a fixture as its embedded model, loaded.
std::unique_ptr<DrumProcessingAlgorithm> makeLoaded (const FixtureModel& fixture, float sensitivity = 0.5f,
                                                     Thresholds thresholds = kDefaults)
{
    auto algorithm = makeAlgorithm (fixture.resource(), {}, sensitivity, thresholds);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // can't be used in a function that returns one. A failed load is reported, and the test goes
    // on with an unloaded algorithm.
    EXPECT_TRUE (algorithm->LoadModel ("derod"));
    return algorithm;
}

// Analyses everything the callbacks hold: from sample 0, over the length of the first channel,
// with as many channels as there are vectors. At least one channel must exist, since front() on an
// empty vector is undefined.
std::shared_ptr<AAudioToPitch::OutputResults> compute (DrumProcessingAlgorithm& algorithm,
                                                       FakeAnalysisCallbacks& callbacks,
                                                       double sampleRate)
{
    return algorithm.ComputeMidi (&callbacks, 0, static_cast<juce::int64> (callbacks.channels.front().size()),
                                  sampleRate, static_cast<unsigned int> (callbacks.channels.size()), nullptr, false);
}

// The complete sequence for a successful analysis. A failed read leaves none of these values, so
// 0.1 is reported only after reading; an analysis that is too short or whose inference fails stops
// after 0.2, so 0.9 means that the network has delivered.
const std::vector<float> kAllProgress { 0.1f, 0.2f, 0.9f };
} // namespace

//==============================================================================
TEST (DrumProcessingAlgorithm, IsTheDerodAlgorithm)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeAlgorithm (valid.resource());

    EXPECT_EQ (algorithm->getName(), "derod");
    EXPECT_EQ (algorithm->getIdentifier(), "com.zodivodoruri.lyrax.algorithm.derod");
}

TEST (DrumProcessingAlgorithm, LoadsOnlyTheDerodAlgorithmInAnyLetterCase)
{
    const FixtureModel valid ("valid.onnx");

    for (const auto* name : { "derod", "DEROD", "Derod" })
    {
        const ScopedLogCapture log;
        EXPECT_TRUE (makeAlgorithm (valid.resource())->LoadModel (name)) << name;
        EXPECT_TRUE (log.lines().isEmpty());
    }

    const ScopedLogCapture log;
    EXPECT_FALSE (makeAlgorithm (valid.resource())->LoadModel ("piano"));
    EXPECT_EQ (log.lines(), juce::StringArray ("DrumProcessingAlgorithm cannot load algorithm: piano"));
}

TEST (DrumProcessingAlgorithm, PrefersAModelFileOnlyWhenItsDigestIsTheExpectedOne)
{
    const FixtureModel valid ("valid.onnx");
    const FixtureModel otherValid ("valid_free_batch.onnx");
    const lyrax::test::ScopedTemporaryFolder folder;

    const auto garbage = folder.getChildFile ("garbage.onnx");
    ASSERT_TRUE (garbage.replaceWithText ("not a model"));
    // The digest of the garbage itself is used as the expected one below, so that this file gets
    // past the digest check and fails only when it is parsed as a model.
    const auto garbageDigest = juce::SHA256 (garbage).toHexString().toStdString();

    const auto missing = folder.getChildFile ("missing.onnx");

    struct Case
    {
        const char* name;
        juce::File file;
        DrumModelResource embedded;
        bool loads;
        juce::StringArray logPrefixes;
    };

    // An embedded model that is only bytes of the fixture with a digest of another file.
    const auto embeddedExpecting = [&] (const FixtureModel& bytes, std::string digest) {
        // The expected digest is compared with the external file, not with the embedded bytes. The
        // garbage case shows this: the embedded model loads as the fallback although the digest in
        // its resource belongs to the garbage file.
        auto resource = bytes.resource();
        resource.expectedDigest = std::move (digest);
        return resource;
    };

    // Wherever a valid embedded model stands by, loading succeeds whichever way the file goes, so
    // the log has to tell whether the file was taken: no line means no complaint about it, one
    // line gives the reason for falling back. The case without embedded bytes is the one that
    // proves directly that the file's own model is loaded.
    const Case cases[] = {
        { "no file: the embedded model, silently", juce::File(), valid.resource(), true, {} },
        { "a file with the expected digest", otherValid.file, embeddedExpecting (valid, otherValid.digest()), true, {} },
        { "the expected digest in capitals", otherValid.file, embeddedExpecting (valid, juce::String (otherValid.digest()).toUpperCase().toStdString()), true, {} },
        { "a file with the expected digest and no embedded model", otherValid.file, { nullptr, 0, otherValid.digest() }, true, {} },
        { "a file with another digest", otherValid.file, valid.resource(), true, { "Drum ONNX model hash does not match the decoder contract: " + juce::String (otherValid.digest()) } },
        { "a missing file", missing, valid.resource(), true, { "Drum ONNX model not found: " + missing.getFullPathName() } },
        { "a file that is no model", garbage, embeddedExpecting (valid, garbageDigest), true, { "Failed loading drum ONNX model: " } },
        { "a file that breaks the contract", FixtureModel ("third_output.onnx").file, embeddedExpecting (valid, FixtureModel ("third_output.onnx").digest()), true, { "Drum ONNX model has an unexpected input/output count" } },
        { "nothing at all", {}, DrumModelResource(), false, { "No valid external or embedded drum ONNX model was available" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedLogCapture log;
        EXPECT_EQ (makeAlgorithm (c.embedded, c.file)->LoadModel ("derod"), c.loads);

        const auto lines = log.lines();
        // ASSERT, because the loop indexes both arrays with the same i. Prefixes are enough, since
        // the parse failure ends in text that comes from the library.
        ASSERT_EQ (lines.size(), c.logPrefixes.size()) << lines.joinIntoString ("\n");
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE (lines[i].startsWith (c.logPrefixes[i])) << lines[i];
    }
}

TEST (DrumProcessingAlgorithm, ReportsWhenTheEmbeddedModelIsUnusable)
{
    // Kept in a named variable because the resource below points into its UTF-8 bytes; a temporary
    // string would be gone before LoadModel reads them.
    const juce::String garbage ("not a model");
    const FixtureModel breaking ("outputs_swapped.onnx");

    {
        const ScopedLogCapture log;
        EXPECT_FALSE (makeAlgorithm ({ garbage.toRawUTF8(), garbage.getNumBytesAsUTF8(), "" })->LoadModel ("derod"));
        const auto lines = log.lines();
        // Two lines are due: first the specific reason, then the summary that no model is left to
        // try. A contract breach, in the block below, follows the same pattern with its own first
        // line.
        ASSERT_EQ (lines.size(), 2);
        EXPECT_TRUE (lines[0].startsWith ("Failed loading embedded drum ONNX model: "));
        EXPECT_EQ (lines[1], "No valid external or embedded drum ONNX model was available");
    }
    {
        const ScopedLogCapture log;
        EXPECT_FALSE (makeAlgorithm (breaking.resource())->LoadModel ("derod"));
        EXPECT_EQ (log.lines(), juce::StringArray ("Drum ONNX outputs must be named 'onset' and 'velocity'",
                                                   "No valid external or embedded drum ONNX model was available"));
    }
}

TEST (DrumProcessingAlgorithm, TwoLoadsOnTwoThreadsAtOnceShareOneEnvironment)
{
    const FixtureModel valid ("valid.onnx");
    auto first = makeAlgorithm (valid.resource());
    auto second = makeAlgorithm (valid.resource());

    std::atomic<int> waiting { 2 };
    std::atomic<bool> firstLoaded { false }, secondLoaded { false };
    Ort::Env* environments[2] = {};

    // The countdown holds each thread until both have arrived, so that the two loads overlap as
    // far as possible. The environment is asked for after LoadModel, so that the loads are what
    // compete for the first use of it.
    const auto load = [&] (DrumProcessingAlgorithm& algorithm, std::atomic<bool>& loaded, Ort::Env*& environment) {
        --waiting;
        while (waiting.load() > 0)
            std::this_thread::yield();
        loaded = algorithm.LoadModel ("derod");
        environment = &ONNXSupport::GetOrtEnv();
    };

    // std::thread copies its arguments, so std::ref is needed for the algorithm, the flag and the
    // pointer slot; the results would not reach this function otherwise. They are read only after
    // both joins.
    std::thread a (load, std::ref (*first), std::ref (firstLoaded), std::ref (environments[0]));
    std::thread b (load, std::ref (*second), std::ref (secondLoaded), std::ref (environments[1]));
    a.join();
    b.join();

    EXPECT_TRUE (firstLoaded);
    EXPECT_TRUE (secondLoaded);
    EXPECT_EQ (environments[0], environments[1]);
}

//==============================================================================
TEST (DrumProcessingAlgorithm, RefusesUnusableArgumentsWithoutAnyReport)
{
    const FixtureModel valid ("valid.onnx");
    const auto loaded = makeLoaded (valid);
    const auto unloaded = makeAlgorithm (valid.resource());

    struct Case
    {
        const char* name;
        DrumProcessingAlgorithm* algorithm;
        bool withCallbacks;
        juce::int64 start, count;
        double rate;
        unsigned int channels;
    };

    // Each row spoils one condition and keeps the others valid, so a null result can be put down
    // to that one. The rate that is not a number needs its own row, because a comparison such as
    // rate <= 0 is false for it and would let it through.
    const Case cases[] = {
        { "no callbacks", loaded.get(), false, 0, 4096, 44100.0, 1 },
        { "an empty range", loaded.get(), true, 0, 0, 44100.0, 1 },
        { "a negative count", loaded.get(), true, 0, -5, 44100.0, 1 },
        { "a negative start", loaded.get(), true, -1, 4096, 44100.0, 1 },
        { "no channels", loaded.get(), true, 0, 4096, 44100.0, 0 },
        { "a rate of 0", loaded.get(), true, 0, 4096, 0.0, 1 },
        { "a negative rate", loaded.get(), true, 0, 4096, -44100.0, 1 },
        { "a rate that is not a number", loaded.get(), true, 0, 4096, std::nan (""), 1 },
        { "no model loaded", unloaded.get(), true, 0, 4096, 44100.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto callbacks = FakeAnalysisCallbacks::silence (1, 4096);
        EXPECT_EQ (c.algorithm->ComputeMidi (c.withCallbacks ? &callbacks : nullptr, c.start, c.count, c.rate,
                                             c.channels, nullptr, false),
                   nullptr);
        // Unusable arguments are turned away before the start is announced, so started and
        // completed both stay at 0. This differs from audio beyond the limits, which is skipped
        // after the start and therefore reports both.
        EXPECT_EQ (callbacks.started, 0);
        EXPECT_EQ (callbacks.completed, 0);
        EXPECT_TRUE (callbacks.reads.empty());
    }
}

TEST (DrumProcessingAlgorithm, SkipsARangeTooLongToAnalyse)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);
    // The callbacks hold no samples at all: the refusal has to rest on the count passed in, which
    // is 2 to the 28th, about 101 minutes at 44100 Hz. As floats in one channel that would already
    // take 1 GiB.
    auto callbacks = FakeAnalysisCallbacks::silence (1, 0);
    const ScopedLogCapture log;

    EXPECT_EQ (algorithm->ComputeMidi (&callbacks, 0, 268435456, 44100.0, 1, nullptr, false), nullptr);

    EXPECT_EQ (log.lines(), juce::StringArray ("Drum analysis skipped: audio is too long (268435456 samples)"));
    EXPECT_TRUE (callbacks.reads.empty());
    // Once the start has been reported, the completion must follow on the early exit too, or a
    // caller that waits for it would wait forever.
    EXPECT_EQ (callbacks.started, 1);
    EXPECT_EQ (callbacks.completed, 1);
}

// Found with damaged audio files: a header's sample rate or channel count, or the length
// a low rate resamples to, would cost gigabytes. Refused before anything is read.
TEST (DrumProcessingAlgorithm, SkipsRatesChannelCountsAndResampledLengthsBeyondTheAnalysisLimits)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);

    struct Case
    {
        juce::int64 count;
        double rate;
        unsigned int channels;
        const char* logged;
    };

    // The first five cases lie outside the limits for rate or channel count, some only just, such
    // as 7999.5 Hz and 65 channels. In the last one the 50000000 samples would pass by themselves,
    // but 50000000 * 44100 / 8000 = 275625000 exceeds the length refused in the test above, so the
    // length has to be checked after conversion.
    for (const auto& c : { Case { 4096, 1.0, 1, "Drum analysis skipped: its sample rate of 1 Hz is outside the 8000 to 384000 Hz that the analysis reads." },
                           Case { 4096, 7999.5, 1, "Drum analysis skipped: its sample rate of 7999.5 Hz is outside the 8000 to 384000 Hz that the analysis reads." },
                           Case { 4096, 384001.0, 2, "Drum analysis skipped: its sample rate of 384001 Hz is outside the 8000 to 384000 Hz that the analysis reads." },
                           Case { 4096, 44100.0, 65, "Drum analysis skipped: it has 65 channels; the analysis reads 1 to 64." },
                           Case { 4096, 44100.0, 65535, "Drum analysis skipped: it has 65535 channels; the analysis reads 1 to 64." },
                           Case { 50000000, 8000.0, 1, "Drum analysis skipped: audio is too long (275625000 samples at 44100 Hz)" } })
    {
        auto callbacks = FakeAnalysisCallbacks::silence (1, 0);
        const ScopedLogCapture log;
        EXPECT_EQ (algorithm->ComputeMidi (&callbacks, 0, c.count, c.rate, c.channels, nullptr, false), nullptr);
        EXPECT_EQ (log.lines(), juce::StringArray (c.logged));
        EXPECT_TRUE (callbacks.reads.empty()) << c.logged;
        EXPECT_EQ (callbacks.completed, 1);
    }

    // The limits themselves are analysed.
    for (const auto& [rate, channels] : { std::pair { 8000.0, 1u }, std::pair { 384000.0, 64u } })
    {
        // A quarter of a second is 2000 samples at 8000 Hz and 96000 at 384000 Hz. Both become
        // 11025 samples at 44100 Hz, well over the 2048 that are still too short to give a result.
        auto callbacks = FakeAnalysisCallbacks::silence (channels, static_cast<size_t> (rate / 4));
        EXPECT_NE (compute (*algorithm, callbacks, rate), nullptr) << rate;
    }
}

TEST (DrumProcessingAlgorithm, AFailedReadEndsTheAnalysisWithoutAResult)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);
    auto callbacks = FakeAnalysisCallbacks::silence (2, 30000);
    // Counted from 0, so the third read is the one that fails. 30000 samples need at least four
    // chunks of 8192, which means that exactly three recorded reads prove that nothing was read
    // after the failure.
    callbacks.failingRead = 2;

    EXPECT_EQ (compute (*algorithm, callbacks, 48000.0), nullptr);

    EXPECT_EQ (callbacks.reads.size(), 3u);
    EXPECT_TRUE (callbacks.progress.empty());
    EXPECT_EQ (callbacks.started, 1);
    EXPECT_EQ (callbacks.completed, 1);
}

TEST (DrumProcessingAlgorithm, AnalysesTheSignalResampledTo44100HzAndPaddedToWholeFrames)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);

    struct Case
    {
        double rate;
        size_t samples;
        bool hasResult;
        int frames;
        double clipLengthSecs;
    };

    // A result needs more than four frames of 512 samples after resampling: 2048 samples give
    // none, while 2049 are padded to 2560, or 5 frames. 48000 samples at 48 kHz become 44100, and
    // 44100 / 512 = 86.1 rounds up to 87. At 44100.5 Hz the small difference in rate still counts
    // and takes one sample off. The clip length comes from the resampled samples before padding,
    // so 2049 samples last 2049 / 44100 s and not 2560 / 44100 s.
    const Case cases[] = {
        { 44100.0, 2048, false, 0, 0.0 },
        { 44100.0, 2049, true, 5, 2049.0 / 44100.0 },
        { 48000.0, 48000, true, 87, 1.0 },
        { 44100.5, 100000, true, 196, 99999.0 / 44100.0 }, // 99998.87 samples round to 99999
        { 22050.0, 1100, true, 5, 2200.0 / 44100.0 },
        { 48000.0, 2229, false, 0, 0.0 }, // 2047.9 samples round to 2048
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.samples << " samples at " << c.rate << " Hz");
        auto callbacks = FakeAnalysisCallbacks::silence (2, c.samples);
        const auto results = compute (*algorithm, callbacks, c.rate);

        EXPECT_EQ (callbacks.started, 1);
        EXPECT_EQ (callbacks.completed, 1);

        if (! c.hasResult)
        {
            EXPECT_EQ (results, nullptr);
            // Even audio that is too short gets as far as 0.2 and still reports its completion;
            // only 0.9 is missing.
            EXPECT_EQ (callbacks.progress, std::vector<float> ({ 0.1f, 0.2f }));
            continue;
        }

        ASSERT_NE (results, nullptr);
        EXPECT_EQ (callbacks.progress, kAllProgress);
        EXPECT_EQ (results->activations.size(), 2u);
        EXPECT_EQ (results->activations.at ("onset")->numCols, c.frames);
        EXPECT_EQ (results->activations.at ("velocity")->numCols, c.frames);
        EXPECT_DOUBLE_EQ (results->clipLengthSecs, c.clipLengthSecs);
    }
}

TEST (DrumProcessingAlgorithm, ReadsTheRangeInChunksFromItsStart)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);
    auto callbacks = FakeAnalysisCallbacks::silence (1, 40000);

    // 20000 samples from 1000 on split into 8192, 8192 and a rest of 3616, starting at 1000, 9192
    // and 17384. The source has 40000 samples, so a read that ignored the end of the range would
    // succeed and be noticed only through these numbers.
    ASSERT_NE (algorithm->ComputeMidi (&callbacks, 1000, 20000, 44100.0, 1, nullptr, false), nullptr);

    ASSERT_EQ (callbacks.reads.size(), 3u);
    EXPECT_EQ (callbacks.reads[0].start, 1000);
    EXPECT_EQ (callbacks.reads[0].count, 8192);
    EXPECT_EQ (callbacks.reads[1].start, 1000 + 8192);
    EXPECT_EQ (callbacks.reads[2].start, 1000 + 2 * 8192);
    EXPECT_EQ (callbacks.reads[2].count, 20000 - 2 * 8192);
}

TEST (DrumProcessingAlgorithm, ResamplesWhileReadingIntoTheSignalThatOneWholeResamplingGives)
{
    // Stereo at 48 kHz over several read chunks and a part of one: the signal the
    // network gets is, bit for bit, the mix resampled in one call, then gated and
    // normalised, and it already has room for its padding.
    const size_t frames = 3 * LyraxAlgoHelpers::kReadChunkFrames + 1234;
    std::vector<std::vector<float>> channels (2, std::vector<float> (frames));
    for (size_t i = 0; i < frames; ++i)
    {
        // This channel is loud for 400 of every 4800 frames and at a twentieth of that level in
        // between, which gives the signal a changing level and not a steady tone.
        channels[0][i] = 0.5f * std::sin (0.003f * static_cast<float> (i)) * (i % 4800 < 400 ? 1.0f : 0.05f);
        channels[1][i] = 0.25f * std::cos (0.011f * static_cast<float> (i));
    }

    FakeAnalysisCallbacks callbacks (channels);
    std::vector<float> signal;
    ASSERT_TRUE (DrumProcessingAlgorithm::prepareSignal (callbacks, 0, (juce::int64) frames, 48000.0, 2, signal));

    std::vector<float> mix (frames), expected;
    for (size_t i = 0; i < frames; ++i)
        mix[i] = (channels[0][i] + channels[1][i]) * 0.5f;
    // The order has to match prepareSignal: average, resample, gate, normalise. The comparison
    // below is exact, so a filter that restarted at a chunk border, or a step moved to another
    // place, would show in some sample.
    SimpleSpeexResampler (48000.0, 44100.0).process (mix.data(), mix.size(), expected);
    DrumSignalConditioning::applyGate (expected.data(), expected.size());
    DrumSignalConditioning::normaliseLoudness (expected.data(), expected.size());

    EXPECT_EQ (signal, expected);
    // The expression rounds up to whole frames, for example (2049 + 511) / 512 * 512 = 2560. With
    // that much capacity reserved, padding the signal afterwards does not reallocate and copy it.
    EXPECT_GE (signal.capacity(), (signal.size() + 511) / 512 * 512);
}

TEST (DrumProcessingAlgorithm, FeedsTheNetworkTheChannelAverageAtMinus27Dbfs)
{
    // The pass-through fixture hands back what the network was given: the activations
    // show the conditioned signal (clamped to [0, 1]).
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);
    // -27 dB as an amplitude is 10^(-1.35), about 0.0447. The steady 0.4 below must therefore be
    // scaled down by a factor of about 0.112.
    const auto target = static_cast<float> (std::pow (10.0, -27.0 / 20.0));

    {
        SCOPED_TRACE ("0.5 and 0.3 average to 0.4: a steady level, normalised");
        FakeAnalysisCallbacks callbacks ({ std::vector<float> (44100, 0.5f), std::vector<float> (44100, 0.3f) });
        const auto results = compute (*algorithm, callbacks, 44100.0);
        ASSERT_NE (results, nullptr);

        const auto& onset = *results->activations.at ("onset");
        // 44100 samples make 87 frames, so 86 is the last one. It begins at sample 44032 and still
        // holds 68 real samples before the padding, which covers the nine that the onset rows
        // read.
        for (int frame : { 0, 40, 86 })
            for (int row = 0; row < DrumTranscription::kNumClasses; ++row)
                ASSERT_NEAR (onset.at (row, frame), target, 1e-6f) << row << ", " << frame;
    }
    {
        SCOPED_TRACE ("+0.5 and -0.5 cancel out: silence still runs through the network");
        FakeAnalysisCallbacks callbacks ({ std::vector<float> (44100, 0.5f), std::vector<float> (44100, -0.5f) });
        const auto results = compute (*algorithm, callbacks, 44100.0);
        ASSERT_NE (results, nullptr);

        // The average is exactly 0 everywhere, so there is no level to scale up. The result has to
        // be plain zeros and not the outcome of a division by the level.
        for (const auto& [name, matrix] : results->activations)
            for (auto value : matrix->values)
                ASSERT_EQ (value, 0.0f) << name;
    }
}

TEST (DrumProcessingAlgorithm, DecodesTheActivationsIntoDrumNotes)
{
    // One kick and one snare in frame 21: the pass-through fixture reads onset (c, f) at
    // sample 512 f + c and velocity (c, f) at 512 f + 9 + c. A weaker kick in frame 20
    // makes two consecutive loud blocks, which opens the gate; the peak of 1 leaves no
    // room for a loudness boost, so the values reach the decoder unchanged.
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeLoaded (valid);

    std::vector<float> audio (44100, 0.0f);
    audio[20 * 512] = 0.5f;
    audio[21 * 512] = 1.0f;      // kick onset
    audio[21 * 512 + 1] = 0.95f; // snare onset
    audio[21 * 512 + 9] = 0.7f;  // kick velocity
    audio[21 * 512 + 10] = 0.8f; // snare velocity

    FakeAnalysisCallbacks callbacks ({ audio });
    const auto results = compute (*algorithm, callbacks, 44100.0);
    ASSERT_NE (results, nullptr);
    ASSERT_NE (results->notes, nullptr);
    ASSERT_EQ (results->notes->size(), 2u);

    // The snare comes first although it is class 1 and the kick class 0, and both belong to frame
    // 21: the events are not in class order. The 0.5 in frame 20 must not produce a third note.
    const auto& snare = *results->notes->events[0];
    const auto& kick = *results->notes->events[1];
    // Frame 21 starts at sample 10752, about 0.244 s. Each class adds its own latency offset to
    // the start in seconds, while startFrame keeps the undisturbed frame number.
    const auto frameTime = 21.0 * 512.0 / 44100.0;

    EXPECT_EQ (snare.note, 38);
    EXPECT_EQ (snare.startFrame, 21);
    EXPECT_FLOAT_EQ (snare.startSecs, static_cast<float> (frameTime + DrumTranscription::kClasses[1].latencyOffset));
    EXPECT_FLOAT_EQ (snare.velocity, 0.8f);
    // The two outputs stay separate in a note: amplitude is the onset activation and velocity
    // comes from the velocity output at the same class and frame.
    EXPECT_FLOAT_EQ (snare.amplitude, 0.95f);

    EXPECT_EQ (kick.note, 36);
    EXPECT_EQ (kick.startFrame, 21);
    EXPECT_FLOAT_EQ (kick.startSecs, static_cast<float> (frameTime + DrumTranscription::kClasses[0].latencyOffset));
    EXPECT_FLOAT_EQ (kick.velocity, 0.7f);
    EXPECT_FLOAT_EQ (kick.amplitude, 1.0f);

    ASSERT_NE (results->hiddenNotes, nullptr);
    EXPECT_TRUE (results->hiddenNotes->empty());
    EXPECT_TRUE (results->isDrumResult);
    EXPECT_EQ (results->reservedCount, 1);
    EXPECT_FLOAT_EQ (results->noteThreshold, 0.5f);
    EXPECT_EQ (results->classThresholdsUsed, kDefaults);
}

TEST (DrumProcessingAlgorithm, KeepsItsSensitivityWithinRangeAndFallsBackToTheDefaultThresholds)
{
    const FixtureModel valid ("valid.onnx");

    // Each of these two sets has a single value out of range, 1.0 above the highest allowed 0.999
    // and 0.0009 below the lowest allowed 0.001. One such value discards the whole set in favour
    // of the defaults; it is not corrected by itself. The uniform sets further down show that both
    // limits are themselves accepted.
    Thresholds oneTooHigh;
    oneTooHigh.fill (0.5f);
    oneTooHigh[8] = 1.0f;

    Thresholds oneTooLow = kDefaults;
    oneTooLow[3] = 0.0009f;

    Thresholds allLowest;
    allLowest.fill (0.001f);

    Thresholds allHighest;
    allHighest.fill (0.999f);

    struct Case
    {
        float sensitivity;
        Thresholds thresholds;
        float expectedSensitivity;
        Thresholds expectedThresholds;
    };

    // Sensitivity is treated differently from the thresholds: a value out of range moves to the
    // nearer end, 1.7 to 1 and -0.2 to 0. The result hands back the values in use as noteThreshold
    // and classThresholdsUsed, which is how they can be checked here.
    const Case cases[] = {
        { 1.7f, kDefaults, 1.0f, kDefaults },
        { -0.2f, kDefaults, 0.0f, kDefaults },
        { 0.3f, oneTooHigh, 0.3f, kDefaults },
        { 0.3f, oneTooLow, 0.3f, kDefaults },
        { 0.3f, allLowest, 0.3f, allLowest },
        { 0.3f, allHighest, 0.3f, allHighest },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sensitivity " << c.sensitivity);
        const auto algorithm = makeLoaded (valid, c.sensitivity, c.thresholds);
        auto callbacks = FakeAnalysisCallbacks::silence (1, 4096);
        const auto results = compute (*algorithm, callbacks, 44100.0);
        ASSERT_NE (results, nullptr);
        EXPECT_EQ (results->noteThreshold, c.expectedSensitivity);
        EXPECT_EQ (results->classThresholdsUsed, c.expectedThresholds);
    }
}

TEST (DrumProcessingAlgorithm, ReportsOutputsOfTheWrongShapeAsNoResult)
{
    const FixtureModel halfFrames ("half_frames.onnx");
    // This network loads without complaint, since it meets the contract; only the run on 8192
    // samples, 16 frames, shows that its output has the wrong size.
    const auto algorithm = makeLoaded (halfFrames);
    auto callbacks = FakeAnalysisCallbacks::silence (1, 8192);
    const ScopedLogCapture log;

    EXPECT_EQ (compute (*algorithm, callbacks, 44100.0), nullptr);

    EXPECT_EQ (log.lines(), juce::StringArray ("Drum ONNX inference returned an unexpected tensor shape"));
    EXPECT_EQ (callbacks.progress, std::vector<float> ({ 0.1f, 0.2f }));
    EXPECT_EQ (callbacks.completed, 1);
}

//==============================================================================
TEST (DrumProcessingAlgorithm, CancellingDuringTheRunEndsItWithoutAResult)
{
    // The slow fixture spends many node steps on a minute of audio; the cancel arrives
    // from another thread once the run is under way.
    const FixtureModel slow ("slow.onnx");
    const auto algorithm = makeLoaded (slow);
    auto callbacks = FakeAnalysisCallbacks::silence (1, 60 * 44100);
    callbacks.channels[0][1000] = 0.5f;

    std::thread canceller;
    // ComputeMidi keeps this thread busy until it ends, so the cancel needs a thread of its own,
    // and the callback has to return for the run to begin. 0.2 is the last progress value before
    // the network runs. The exact comparison of floats holds because the same value is passed
    // through unchanged.
    callbacks.onProgress = [&] (float fraction) {
        if (fraction == 0.2f)
            canceller = std::thread ([&] {
                // The delay gives the run time to get under way. A cancel that came before the run
                // would make it fail as well, as the next test shows, but would not exercise the
                // interruption of a run in progress.
                std::this_thread::sleep_for (std::chrono::milliseconds (30));
                algorithm->CancelProcessing();
            });
    };

    const ScopedLogCapture log;
    const auto results = compute (*algorithm, callbacks, 44100.0);
    // Joined before anything is checked: the thread uses the algorithm by reference, and an ASSERT
    // that returned early with the thread still joinable would end the whole program.
    canceller.join();

    EXPECT_EQ (results, nullptr);
    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("Drum ONNX inference failed: "));
    EXPECT_GT (lines[0].length(), juce::String ("Drum ONNX inference failed: ").length());
    EXPECT_EQ (callbacks.progress, std::vector<float> ({ 0.1f, 0.2f }));
    EXPECT_EQ (callbacks.completed, 1);
}

TEST (DrumProcessingAlgorithm, CancellingTakesEffectOnlyOnceAModelIsLoaded)
{
    const FixtureModel valid ("valid.onnx");
    const auto algorithm = makeAlgorithm (valid.resource());

    // There is no loaded model to cancel yet, so this call must leave nothing behind that would
    // make the first analysis after loading fail.
    algorithm->CancelProcessing();
    ASSERT_TRUE (algorithm->LoadModel ("derod"));

    auto callbacks = FakeAnalysisCallbacks::silence (1, 4096);
    EXPECT_NE (compute (*algorithm, callbacks, 44100.0), nullptr);

    algorithm->CancelProcessing();

    // Two attempts, because the cancellation persists: ComputeMidi does not clear it, so the
    // second analysis fails like the first, and with a log line of its own. Code that wants to go
    // on analysing can't count on a cancelled algorithm recovering at the next call.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const ScopedLogCapture log;
        EXPECT_EQ (compute (*algorithm, callbacks, 44100.0), nullptr);
        ASSERT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (log.lines()[0].startsWith ("Drum ONNX inference failed: "));
    }
}
