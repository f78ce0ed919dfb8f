#include "analysis/ONNX_Support.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace
{
// Installs the function table before anything else of this library runs. Without it (a
// runtime older than the table) the wrapper has no table, and DrumModel refuses to start.
struct OrtApiTableInstaller
{
    OrtApiTableInstaller()
    {
        const auto* api = OrtGetApiBase()->GetApi (ONNXSupport::kOrtApiVersion);
        if (api == nullptr)
            juce::Logger::writeToLog ("ONNX Runtime does not offer the API table the drum analysis needs.");
        Ort::InitApi (api);
    }
};

const OrtApiTableInstaller apiTableInstaller;

std::mutex environmentMutex;

// Released by its static destructor when the library is unloaded.
std::unique_ptr<Ort::Env> environment;
} // namespace

Ort::Env& ONNXSupport::GetOrtEnv()
{
    const std::lock_guard<std::mutex> lock (environmentMutex);

    if (environment == nullptr)
        environment = std::make_unique<Ort::Env> (ORT_LOGGING_LEVEL_WARNING, "Melvoric");

    return *environment;
}
