/*
 * Hands out the linked-in model bytes by pointer, uncopied, beside their configured digest.
 */
#include "analysis/DrumModelResource.h"

#include "LyraxResourcesConfig.h"

#include "LyraxBinaryData.h"

DrumModelResource DrumModelResource::embedded()
{
    return { LyraxBinaryData::drums_onnx, static_cast<size_t> (LyraxBinaryData::drums_onnxSize), LYRAX_DRUM_MODEL_SHA256 };
}
