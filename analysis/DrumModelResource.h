#pragma once

#include <cstddef>
#include <string>

/** The bytes of a drum model in ONNX form held in memory, with the SHA-256 digest that a
    model file must have to be used instead (64 hexadecimal characters).

    The plug-in's own is embedded(): the model built into the binary, whose digest is the
    expected one. Not owning: the bytes outlive every user.
*/
struct DrumModelResource
{
    const void* data = nullptr;
    size_t size = 0;
    std::string expectedDigest;

    /** The model built into the plug-in. */
    static DrumModelResource embedded();
};
