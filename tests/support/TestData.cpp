/*
 * Finds fixtures and example files, and sets up the temporary HOME that a test run lives in.
 * makeTemporaryHome has to run before a ScopedTemporaryFolder is made, because that class builds
 * its folder inside HOME's "tmp".
 */
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lyrax::test
{
juce::File testDataFolder()
{
    return juce::File (LYRAX_TEST_DATA_DIR);
}

juce::File testDataFile (const juce::String& relativePath)
{
    const auto file = testDataFolder().getChildFile (relativePath);
    // A missing file fails the test without stopping it, so the caller still gets the path.
    EXPECT_TRUE (file.existsAsFile()) << "missing test fixture " << file.getFullPathName();
    return file;
}

juce::File exampleFile (const juce::String& name)
{
    return testDataFolder().getParentDirectory().getSiblingFile ("resources/examples").getChildFile (name);
}

std::vector<ExampleHit> exampleGrooveHits()
{
    juce::StringArray lines;
    // Without the trim, a final line end would add an empty line, read as a hit at 0 seconds with
    // note 0.
    lines.addLines (exampleFile ("drum-groove.hits.csv").loadFileAsString().trim());
    std::vector<ExampleHit> hits;
    for (int i = 1; i < lines.size(); ++i) // after the header
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", {});
        hits.push_back ({ fields[0].getDoubleValue(), fields[1].getIntValue() });
    }
    return hits;
}

juce::String makeTemporaryHome()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lyrax-test-home-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real path from here on.
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    if (setenv ("HOME", pattern.c_str(), 1) != 0)
        return {};

    // Temporary files the code under test makes (drag files, captures) go inside the
    // temporary HOME too, so that they go when it goes.
    const auto temporary = pattern + "/tmp";
    if (mkdir (temporary.c_str(), 0700) != 0 || setenv ("TMPDIR", temporary.c_str(), 1) != 0)
        return {};
    return juce::String (pattern);
}

void removeTemporaryHome (const juce::String& path)
{
    // An empty path, as a failed makeTemporaryHome returns, lacks this marker and deletes nothing.
    if (path.contains ("lyrax-test-home-"))
        juce::File (path).deleteRecursively();
}

// A name already taken gets a number, such as "folder2", so objects alive together have separate
// folders.
ScopedTemporaryFolder::ScopedTemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                  .getChildFile ("tmp")
                  .getNonexistentChildFile ("folder", {}, false))
{
    folder.createDirectory();
}

ScopedTemporaryFolder::~ScopedTemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace lyrax::test
