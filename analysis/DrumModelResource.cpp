#include "analysis/DrumModelResource.h"

#include "LyraxResourcesConfig.h"

#if LYRAX_HAS_EMBEDDED_DRUM_MODEL
#include "LyraxBinaryData.h"
#endif

DrumModelResource DrumModelResource::embedded()
{
#if LYRAX_HAS_EMBEDDED_DRUM_MODEL
    return { LyraxBinaryData::drums_onnx, static_cast<size_t> (LyraxBinaryData::drums_onnxSize), LYRAX_DRUM_MODEL_SHA256 };
#else
    return {};
#endif
}
