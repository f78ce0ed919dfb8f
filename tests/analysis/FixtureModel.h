#pragma once

#include "analysis/DrumModelResource.h"

#include <juce_core/juce_core.h>

namespace lyrax::test
{
/** One of the ONNX fixtures of tests/data/models (made by
    tools/make_drum_fixture_models.py), read into memory. */
struct FixtureModel
{
    explicit FixtureModel (const juce::String& fileName);

    /** The bytes as an embedded model whose expected digest is their own. */
    DrumModelResource resource() const;

    /** SHA-256 of the file, 64 lowercase hexadecimal characters. */
    std::string digest() const;

    juce::File file;
    juce::MemoryBlock bytes;
};
} // namespace lyrax::test
