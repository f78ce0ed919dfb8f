/*
 * Reads a model fixture from disk at construction and describes those bytes as a model resource.
 * The digest is computed from the loaded bytes at each request.
 */
#include "tests/analysis/FixtureModel.h"

#include "tests/support/TestData.h"

#include <juce_cryptography/juce_cryptography.h>

namespace lyrax::test
{
FixtureModel::FixtureModel (const juce::String& fileName)
    : file (testDataFile ("models/" + fileName))
{
    file.loadFileAsData (bytes);
}

DrumModelResource FixtureModel::resource() const
{
    return { bytes.getData(), bytes.getSize(), digest() };
}

std::string FixtureModel::digest() const
{
    return juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString().toStdString();
}
} // namespace lyrax::test
