/*
 * Checks three things around the drum network: at compile time, that the listed ONNX Runtime
 * functions lie in the version 14 part of its function table; at run time, that a DrumModel tells
 * fitting fixture networks from unfitting ones and turns samples into activations; and that
 * concurrent callers get one shared environment. The model tests place a session straight into a
 * DrumModel through loadFixture, so that validation and inference can be called and judged apart.
 * Failures are judged by the return value together with the lines logged.
 */
#include "analysis/DrumModel.h"
#include "analysis/ONNX_Support.h"
#include "tests/analysis/FixtureModel.h"
#include "tests/model/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <onnxruntime_c_api.h>

#include <atomic>
#include <cstddef>
#include <thread>

namespace
{
using lyrax::test::FixtureModel;
using lyrax::test::ScopedLogCapture;

// The first function of the table that ONNX Runtime 1.15 added: everything the program
// reaches, directly or through the C++ wrapper, must come before it.
constexpr auto kEndOfVersion14 = offsetof (OrtApi, SessionOptionsAppendExecutionProvider_Dnnl);

// Compares byte offsets within OrtApi, which works because new functions are appended to that
// table: a larger offset means a later version. The check costs nothing at run time and breaks the
// build instead. The list is kept by hand, so a function that the program starts to use has to be
// added here to be covered.
#define EXPECT_IN_VERSION_14(function) \
    static_assert (offsetof (OrtApi, function) < kEndOfVersion14, #function " is newer than API version 14")

EXPECT_IN_VERSION_14 (CreateEnv);
EXPECT_IN_VERSION_14 (SetLanguageProjection);
EXPECT_IN_VERSION_14 (ReleaseEnv);
EXPECT_IN_VERSION_14 (CreateSessionOptions);
EXPECT_IN_VERSION_14 (AddSessionConfigEntry);
EXPECT_IN_VERSION_14 (SetSessionGraphOptimizationLevel);
EXPECT_IN_VERSION_14 (ReleaseSessionOptions);
EXPECT_IN_VERSION_14 (CreateRunOptions);
EXPECT_IN_VERSION_14 (AddRunConfigEntry);
EXPECT_IN_VERSION_14 (RunOptionsSetTerminate);
EXPECT_IN_VERSION_14 (RunOptionsUnsetTerminate);
EXPECT_IN_VERSION_14 (ReleaseRunOptions);
EXPECT_IN_VERSION_14 (CreateSession);
EXPECT_IN_VERSION_14 (CreateSessionFromArray);
EXPECT_IN_VERSION_14 (ReleaseSession);
EXPECT_IN_VERSION_14 (SessionGetInputCount);
EXPECT_IN_VERSION_14 (SessionGetOutputCount);
EXPECT_IN_VERSION_14 (GetAllocatorWithDefaultOptions);
EXPECT_IN_VERSION_14 (SessionGetInputName);
EXPECT_IN_VERSION_14 (SessionGetOutputName);
EXPECT_IN_VERSION_14 (SessionGetInputTypeInfo);
EXPECT_IN_VERSION_14 (SessionGetOutputTypeInfo);
EXPECT_IN_VERSION_14 (CastTypeInfoToTensorInfo);
EXPECT_IN_VERSION_14 (ReleaseTypeInfo);
EXPECT_IN_VERSION_14 (GetTensorElementType);
EXPECT_IN_VERSION_14 (GetDimensionsCount);
EXPECT_IN_VERSION_14 (GetDimensions);
EXPECT_IN_VERSION_14 (GetTensorShapeElementCount);
EXPECT_IN_VERSION_14 (ReleaseTensorTypeAndShapeInfo);
EXPECT_IN_VERSION_14 (CreateCpuMemoryInfo);
EXPECT_IN_VERSION_14 (ReleaseMemoryInfo);
EXPECT_IN_VERSION_14 (CreateTensorWithDataAsOrtValue);
EXPECT_IN_VERSION_14 (Run);
EXPECT_IN_VERSION_14 (IsTensor);
EXPECT_IN_VERSION_14 (GetTensorTypeAndShape);
EXPECT_IN_VERSION_14 (GetTensorMutableData);
EXPECT_IN_VERSION_14 (ReleaseValue);
EXPECT_IN_VERSION_14 (GetErrorCode);
EXPECT_IN_VERSION_14 (GetErrorMessage);
EXPECT_IN_VERSION_14 (ReleaseStatus);

// Loads a fixture into a new DrumModel's session.
void loadFixture (DrumModel& model, const juce::String& fileName)
{
    // The fixture lives only until this function returns, so the session is created while its
    // bytes are still there. Nothing here calls validateModelContract, which lets a test load a
    // network that breaks the contract and then look at the verdict.
    const FixtureModel fixture (fileName);
    model.ortSession = std::make_shared<Ort::Session> (ONNXSupport::GetOrtEnv(), fixture.bytes.getData(),
                                                       fixture.bytes.getSize(), model.sessionOptions);
}
} // namespace

TEST (DrumModel, AcceptsOnlyModelsThatFulfilTheContract)
{
    struct Case
    {
        const char* fixture;
        bool passes;
        // Null for the passing cases; it is read only in the branch for failing ones, where it
        // must be the single line logged.
        const char* message;
    };

    const Case cases[] = {
        { "valid.onnx", true, nullptr },
        { "valid_free_batch.onnx", true, nullptr },
        { "input_named_input.onnx", false, "Drum ONNX input must be named 'audio'" },
        { "fixed_input_length.onnx", false, "Drum ONNX input must be a rank-one float tensor" },
        { "double_input.onnx", false, "Drum ONNX input must be a rank-one float tensor" },
        { "outputs_swapped.onnx", false, "Drum ONNX outputs must be named 'onset' and 'velocity'" },
        { "ten_classes.onnx", false, "Drum ONNX output schema is incompatible" },
        { "batch_of_two.onnx", false, "Drum ONNX output schema is incompatible" },
        { "fixed_400_frames.onnx", false, "Drum ONNX output schema is incompatible" },
        { "sequence_output.onnx", false, "Drum ONNX output schema is incompatible" },
        { "third_output.onnx", false, "Drum ONNX model has an unexpected input/output count" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        DrumModel model;
        loadFixture (model, c.fixture);

        // Capturing starts after the session is loaded, so the comparison below covers the lines
        // of the validation alone.
        const ScopedLogCapture log;
        EXPECT_EQ (model.validateModelContract(), c.passes);

        if (c.passes)
            EXPECT_TRUE (log.lines().isEmpty());
        else
            EXPECT_EQ (log.lines(), juce::StringArray (c.message));
    }
}

TEST (DrumModel, RefusesToValidateWithoutASession)
{
    // No session is loaded here. The missing session has to give the same refusal and message as a
    // wrong number of inputs or outputs, rather than being dereferenced.
    DrumModel model;
    const ScopedLogCapture log;

    EXPECT_FALSE (model.validateModelContract());
    EXPECT_EQ (log.lines(), juce::StringArray ("Drum ONNX model has an unexpected input/output count"));
}

TEST (DrumModel, RunsOverTheCallersSamplesAndClampsTheActivations)
{
    DrumModel model;
    loadFixture (model, "valid.onnx");

    // The fixture reads onset (c, f) from sample 512 f + c and velocity from 512 f + 9 + c.
    std::vector<float> signal (5 * 512, 0.0f);
    // Frame 2 starts at sample 1024, so these two lines set onset (0, 2) and onset (1, 2). The
    // next is sample 1544, onset (8, 3), and the last is sample 2061, velocity (4, 4). The values
    // 1.5 and -0.5 lie outside [0, 1] on purpose and must come back as 1 and 0.
    signal[2 * 512 + 0] = 0.25f;
    signal[2 * 512 + 1] = 1.5f;
    signal[3 * 512 + 8] = -0.5f;
    signal[4 * 512 + 9 + 4] = 0.75f;

    DrumModel::Activations activations;
    ASSERT_TRUE (model.runInference (signal, activations));

    const auto& onset = *activations.at ("onset");
    const auto& velocity = *activations.at ("velocity");
    ASSERT_EQ (onset.numRows, 9);
    ASSERT_EQ (onset.numCols, 5);
    ASSERT_EQ (velocity.numCols, 5);

    EXPECT_EQ (onset.at (0, 2), 0.25f);
    EXPECT_EQ (onset.at (1, 2), 1.0f);
    EXPECT_EQ (onset.at (8, 3), 0.0f);
    EXPECT_EQ (velocity.at (4, 4), 0.75f);
    // Velocity (4, 3) reads sample 1549, which was left at 0; a mix-up of rows and columns or of
    // neighbouring frames would show here.
    EXPECT_EQ (velocity.at (4, 3), 0.0f);
}

TEST (DrumModel, ReportsOutputsWhoseShapeDoesNotMatchTheInput)
{
    DrumModel model;
    loadFixture (model, "half_frames.onnx");
    // The contract alone can't catch this network: it passes validation, and the mismatch appears
    // only when the output's real size is compared with the six frames of input.
    ASSERT_TRUE (model.validateModelContract());

    std::vector<float> signal (6 * 512, 0.1f);
    DrumModel::Activations activations;
    const ScopedLogCapture log;

    EXPECT_FALSE (model.runInference (signal, activations));
    EXPECT_EQ (log.lines(), juce::StringArray ("Drum ONNX inference returned an unexpected tensor shape"));
}

TEST (DrumModel, ARunWithTheTerminateFlagSetFailsWithTheLibrarysMessage)
{
    DrumModel model;
    loadFixture (model, "valid.onnx");
    // The flag stays set in the run options until it is unset, so setting it before the run makes
    // the run fail without any timing between threads.
    model.runOptions.SetTerminate();

    std::vector<float> signal (5 * 512, 0.1f);
    DrumModel::Activations activations;
    const ScopedLogCapture log;

    EXPECT_FALSE (model.runInference (signal, activations));
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (log.lines()[0].startsWith ("Drum ONNX inference failed: "));
    // The line must be longer than its prefix, which proves that the library's own error text was
    // appended. The text itself is not compared, as it belongs to the library.
    EXPECT_GT (log.lines()[0].length(), juce::String ("Drum ONNX inference failed: ").length());
}

TEST (OrtEnvironment, ConcurrentFirstCallsShareOneEnvironment)
{
    constexpr int numThreads = 8;
    std::atomic<int> waiting { numThreads };
    std::vector<Ort::Env*> seen (numThreads, nullptr);
    std::vector<std::thread> threads;

    // Each thread takes its own copy of i, because the loop changes the variable while threads are
    // starting. Each writes a different element of a vector that never grows, so no lock is
    // needed, and the results are read only after the joins.
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i] {
            // All threads ask at once.
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            seen[static_cast<size_t> (i)] = &ONNXSupport::GetOrtEnv();
        });

    for (auto& thread : threads)
        thread.join();

    for (auto* env : seen)
        EXPECT_EQ (env, seen.front());
    EXPECT_EQ (&ONNXSupport::GetOrtEnv(), seen.front());
}
