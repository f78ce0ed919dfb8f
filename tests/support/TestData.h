#pragma once

#include <juce_core/juce_core.h>

namespace lyrax::test
{
/** The folder of committed test fixtures, tests/data. */
juce::File testDataFolder();

/** A fixture file inside tests/data; fails the current test when it is missing. */
juce::File testDataFile (const juce::String& relativePath);

/** Makes a fresh folder under the temporary folder and points HOME at it.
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
