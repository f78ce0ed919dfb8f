/*
 * Runs an ONNX drum model that maps a mono signal to onset and velocity activations. The session
 * and run options are prepared on construction. validateModelContract compares the loaded
 * session's names, types and shapes with what runInference relies on, and runInference then feeds
 * the samples in and copies both outputs into matrices keyed by output name. Both methods report
 * failure by returning false, and neither works without a session.
 */
#include "analysis/DrumModel.h"

#include "analysis/ONNX_Support.h"

#include <juce_core/juce_core.h>

#include <array>

namespace
{
// These names are part of the contract with the model file, and the output names are also the keys
// under which DrumDecoder looks up its matrices.
constexpr const char* kInputName = "audio";
constexpr const char* kOnsetName = "onset";
constexpr const char* kVelocityName = "velocity";

// A free dimension, as ONNX Runtime reports it.
constexpr int64_t kFreeDimension = -1;

void log (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

Ort::SessionOptions makeSessionOptions()
{
    // The wrapper's first call: the API table must be there.
    ONNXSupport::RequireApiTable();

    Ort::SessionOptions options;
    // Allocates the model's weights outside the memory arena, so they do not enlarge it.
    options.AddConfigEntry ("session.use_device_allocator_for_initializers", "1");
    options.SetGraphOptimizationLevel (ORT_ENABLE_EXTENDED);
    return options;
}

Ort::RunOptions makeRunOptions()
{
    Ort::RunOptions options;
    options.UnsetTerminate();
    // Gives unused arena memory back after each run, so one long clip does not keep the peak
    // allocation alive.
    options.AddConfigEntry ("memory.enable_memory_arena_shrinkage", "cpu:0");
    return options;
}

bool isRankOneFreeFloat (Ort::ConstTensorTypeAndShapeInfo info)
{
    if (info == nullptr || info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        return false;

    const auto shape = info.GetShape();
    // The single dimension must be free because its size is the clip's sample count.
    return shape.size() == 1 && shape[0] == kFreeDimension;
}

bool isActivationSchema (Ort::ConstTensorTypeAndShapeInfo info)
{
    if (info == nullptr || info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        return false;

    const auto shape = info.GetShape();
    // The batch size may be fixed at 1 or free, the class count must match exactly, and the frame
    // count must be free to follow the clip length.
    return shape.size() == 3
           && (shape[0] == 1 || shape[0] == kFreeDimension)
           && shape[1] == DrumModel::kNumClasses
           && shape[2] == kFreeDimension;
}

float clampToUnit (float value) noexcept
{
    // Written so that a value that is not a number becomes 0 as well.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}
} // namespace

DrumModel::DrumModel()
    : sessionOptions (makeSessionOptions()),
      runOptions (makeRunOptions())
{
}

bool DrumModel::validateModelContract()
{
    const juce::String countMessage ("Drum ONNX model has an unexpected input/output count");

    // Tested before the try block, since the calls below go through the session.
    if (ortSession == nullptr)
    {
        log (countMessage);
        return false;
    }

    try
    {
        auto& session = *ortSession;

        if (session.GetInputCount() != 1 || session.GetOutputCount() != 2)
        {
            log (countMessage);
            return false;
        }

        Ort::AllocatorWithDefaultOptions allocator;

        if (juce::String (session.GetInputNameAllocated (0, allocator).get()) != kInputName)
        {
            log ("Drum ONNX input must be named 'audio'");
            return false;
        }

        if (! isRankOneFreeFloat (session.GetInputTypeInfo (0).GetTensorTypeAndShapeInfo()))
        {
            log ("Drum ONNX input must be a rank-one float tensor");
            return false;
        }

        const std::array<const char*, 2> outputNames { kOnsetName, kVelocityName };

        // Position matters as well as name: onset must be output 0 and velocity output 1.
        for (size_t index = 0; index < outputNames.size(); ++index)
        {
            if (juce::String (session.GetOutputNameAllocated (index, allocator).get()) != outputNames[index])
            {
                log ("Drum ONNX outputs must be named 'onset' and 'velocity'");
                return false;
            }

            if (! isActivationSchema (session.GetOutputTypeInfo (index).GetTensorTypeAndShapeInfo()))
            {
                log ("Drum ONNX output schema is incompatible");
                return false;
            }
        }

        return true;
    }
    catch (const std::exception& e)
    {
        log ("Failed validating drum ONNX model: " + juce::String (e.what()));
        return false;
    }
}

bool DrumModel::runInference (std::vector<float>& signal, Activations& activations)
{
    if (ortSession == nullptr)
        return false;

    const auto numSamples = static_cast<int64_t> (signal.size());
    // Whole hops only: with a hop of 512, 44100 samples give 86 frames and the remainder adds
    // none.
    const auto numFrames = numSamples / kHopSize;
    const std::vector<int64_t> expectedShape { 1, kNumClasses, numFrames };

    // Only ONNX Runtime's own exceptions become a false result here; others pass on to the caller.
    try
    {
        const auto memoryInfo = Ort::MemoryInfo::CreateCpu (OrtDeviceAllocator, OrtMemTypeCPU);
        const int64_t inputShape[] = { numSamples };
        // The tensor refers to the signal's own memory without copying it, so the vector must not
        // be resized or destroyed before Run returns.
        const auto input = Ort::Value::CreateTensor<float> (memoryInfo, signal.data(), signal.size(), inputShape, 1);

        const char* const inputNames[] = { kInputName };
        const char* const outputNames[] = { kOnsetName, kVelocityName };
        // Results come back in the order of the requested names, which is why one index serves
        // both arrays below.
        auto outputs = ortSession->Run (runOptions, inputNames, &input, 1, outputNames, 2);

        for (size_t index = 0; index < outputs.size(); ++index)
        {
            const auto& output = outputs[index];

            if (! output.IsTensor())
                return false;

            const auto info = output.GetTensorTypeAndShapeInfo();

            // The copy below reads as many values as the matrix holds through a bare pointer, so
            // shape and type must be settled first.
            if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT
                || info.GetShape() != expectedShape
                || info.GetElementCount() != static_cast<size_t> (kNumClasses * numFrames))
            {
                log ("Drum ONNX inference returned an unexpected tensor shape");
                return false;
            }

            auto matrix = std::make_shared<Block2d<float>> (kNumClasses, static_cast<int32_t> (numFrames));
            const auto* values = output.GetTensorData<float>();

            for (size_t i = 0; i < matrix->values.size(); ++i)
                matrix->values[i] = clampToUnit (values[i]);

            // Onset is stored before velocity is checked, so after a false result the map may
            // already hold a new onset matrix.
            activations[outputNames[index]] = std::move (matrix);
        }

        return true;
    }
    catch (const Ort::Exception& e)
    {
        log ("Drum ONNX inference failed: " + juce::String (e.what()));
        return false;
    }
}
