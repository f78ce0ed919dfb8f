#pragma once

#include <onnxruntime_cxx_api.h>

/** The one ONNX Runtime environment of the process.

    Loading this library installs ONNX Runtime's function table of API version 14 for the
    C++ wrapper (the program asks OrtGetApiBase for nothing else); unloading it releases
    the environment.
*/
namespace ONNXSupport
{
/** The API version whose function table the program uses. */
constexpr uint32_t kOrtApiVersion = 14;

/** Throws Ort::Exception when ONNX Runtime offered no function table of kOrtApiVersion
    at load time; the C++ wrapper must not be used then. */
void RequireApiTable();

/** The process-wide environment, made by the first call (warning log level, log
    identifier "Melvoric"). Safe to call from several threads at once: concurrent first
    calls wait for the one creation and all receive the same environment. Throws
    Ort::Exception when ONNX Runtime cannot make it; nothing is kept then, and a later
    call tries again. */
Ort::Env& GetOrtEnv();
} // namespace ONNXSupport
