#include "analysis/ONNX_Support.h"

#include <memory>
#include <mutex>

namespace
{
// Installs the function table before anything else of this library runs. Without it (a
// runtime older than the table) the wrapper has no table, and RequireApiTable says so.
struct OrtApiTableInstaller
{
    OrtApiTableInstaller() { Ort::InitApi (OrtGetApiBase()->GetApi (ONNXSupport::kOrtApiVersion)); }
};

const OrtApiTableInstaller apiTableInstaller;

std::mutex environmentMutex;

// Released by its static destructor when the library is unloaded.
std::unique_ptr<Ort::Env> environment;
} // namespace

void ONNXSupport::RequireApiTable()
{
    if (Ort::Global<void>::api_ == nullptr)
        throw Ort::Exception ("ONNX Runtime does not offer API version 14", ORT_FAIL);
}

Ort::Env& ONNXSupport::GetOrtEnv()
{
    const std::lock_guard<std::mutex> lock (environmentMutex);

    RequireApiTable();

    if (environment == nullptr)
        environment = std::make_unique<Ort::Env> (ORT_LOGGING_LEVEL_WARNING, "Melvoric");

    return *environment;
}
