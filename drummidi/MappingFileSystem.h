#pragma once

#include <juce_core/juce_core.h>

namespace DrumMidi
{
/** The file operations through which the mapping store changes its preset folder.

    The store owns one and calls it on the message thread while it holds the folder's
    inter-process lock. Each operation reports whether it worked; the store undoes a
    transaction whose operation failed. Tests derive from it to make a chosen operation
    fail.
*/
class MappingFileSystem
{
public:
    virtual ~MappingFileSystem() = default;

    /** Creates or truncates `file`, writes `bytes` to it and flushes it to disk. */
    virtual bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes);

    /** Renames `source` to `target`, replacing a file already at `target`. */
    virtual bool renameFile (const juce::File& source, const juce::File& target);

    /** Moves a written staging file onto its target with one atomic rename. */
    virtual bool replaceWithStaged (const juce::TemporaryFile& staged);

    /** Deletes `file`; succeeds when it does not exist. */
    virtual bool deleteFile (const juce::File& file);
};
} // namespace DrumMidi
