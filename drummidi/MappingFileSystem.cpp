#include "drummidi/MappingFileSystem.h"

namespace DrumMidi
{
bool MappingFileSystem::writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream output (file);
    if (output.failedToOpen())
        return false;

    // A stream opened on an existing file appends; start it afresh.
    if (! output.setPosition (0) || output.truncate().failed())
        return false;

    if (bytes.getSize() > 0 && ! output.write (bytes.getData(), bytes.getSize()))
        return false;

    output.flush();
    return output.getStatus().wasOk();
}

bool MappingFileSystem::renameFile (const juce::File& source, const juce::File& target)
{
    // replaceFileIn renames over an existing target in one step; moveFileTo would
    // delete the target first.
    return source.replaceFileIn (target);
}

bool MappingFileSystem::replaceWithStaged (const juce::TemporaryFile& staged)
{
    return staged.overwriteTargetFileWithTemporary();
}

bool MappingFileSystem::deleteFile (const juce::File& file)
{
    return file.deleteFile();
}
} // namespace DrumMidi
