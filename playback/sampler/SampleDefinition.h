#pragma once

#include <cstdint>

/** One row of a sampler's sample table: where a sound's audio is and which keys it plays.

    `data` points at embedded WAV bytes of `size` bytes, or, when `size` is 0, at a
    null-terminated file path. The sound plays at its own pitch at `rootNote` and answers
    every note from `lowestNote` to `highestNote`.
*/
struct SampleDefinition
{
    const char* name;
    const void* data;
    int32_t size;
    int32_t rootNote;
    int32_t lowestNote;
    int32_t highestNote;
    float attack;  ///< seconds
    float release; ///< seconds
};
