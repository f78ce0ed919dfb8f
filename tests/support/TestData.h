#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lyrax::test
{
/** The folder of committed test fixtures, tests/data. */
juce::File testDataFolder();

/** A fixture file inside tests/data; fails the current test when it is missing. */
juce::File testDataFile (const juce::String& relativePath);

/** A file of the example recording in resources/examples (the demo's groove). */
juce::File exampleFile (const juce::String& name);

/** A hit the example groove was rendered from: its time and General MIDI note. */
struct ExampleHit
{
    double seconds;
    int note;
};

/** The hits of resources/examples/drum-groove.hits.csv, in the file's order. */
std::vector<ExampleHit> exampleGrooveHits();

/** Makes a fresh folder under the temporary folder and points HOME at it, and TMPDIR at
    its "tmp" folder.
    Returns an empty string when that fails. Used by the test main only. */
juce::String makeTemporaryHome();
void removeTemporaryHome (const juce::String& path);

/** A folder that exists for the lifetime of the object, inside the temporary HOME. */
class ScopedTemporaryFolder
{
public:
    ScopedTemporaryFolder();
    ~ScopedTemporaryFolder();
    ScopedTemporaryFolder (const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator= (const ScopedTemporaryFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace lyrax::test
