#pragma once

#include "drummidi/MappingFileSystem.h"

#include <vector>

namespace DrumMidi::test
{
/** The real file operations, except that chosen calls fail without touching anything.
    Calls are counted from 0 across all four operations. */
class FailingFileSystem : public MappingFileSystem
{
public:
    enum class Operation
    {
        write,
        rename,
        replace,
        remove
    };

    bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes) override;
    bool renameFile (const juce::File& source, const juce::File& target) override;
    bool replaceWithStaged (const juce::TemporaryFile& staged) override;
    bool deleteFile (const juce::File& file) override;

    /** The one call that fails; -1 for none. */
    int failingCall = -1;

    /** Every call from this one on fails; -1 for none. */
    int failingFromCall = -1;

    /** The operations called so far, in order. */
    std::vector<Operation> calls;

private:
    bool allow (Operation operation);
};
} // namespace DrumMidi::test
