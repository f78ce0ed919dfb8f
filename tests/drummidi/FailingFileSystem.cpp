/*
 * Puts a gate before each real file operation: allow records the attempt, and a refused one
 * returns false without reaching MappingFileSystem.
 */
#include "tests/drummidi/FailingFileSystem.h"

namespace DrumMidi::test
{
bool FailingFileSystem::allow (Operation operation)
{
    // The index is the count before this call, and refused calls are counted too. With
    // failingFromCall 2, calls 0 and 1 pass and later ones fail.
    const auto index = (int) calls.size();
    calls.push_back (operation);
    return index != failingCall && (failingFromCall < 0 || index < failingFromCall);
}

bool FailingFileSystem::writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return allow (Operation::write) && MappingFileSystem::writeFile (file, bytes);
}

bool FailingFileSystem::renameFile (const juce::File& source, const juce::File& target)
{
    return allow (Operation::rename) && MappingFileSystem::renameFile (source, target);
}

bool FailingFileSystem::replaceWithStaged (const juce::TemporaryFile& staged)
{
    return allow (Operation::replace) && MappingFileSystem::replaceWithStaged (staged);
}

bool FailingFileSystem::deleteFile (const juce::File& file)
{
    return allow (Operation::remove) && MappingFileSystem::deleteFile (file);
}
} // namespace DrumMidi::test
