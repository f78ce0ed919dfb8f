#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The log file of one per-document state.

    open() creates a new file in the "logs" folder of the product data folder, named
    "Lyrax Dizud_<local date and time>.txt", writes its header, the system report and
    the host line into it, and joins it to the process-wide lyrax::ForwardingLogger, so
    that every message written through juce::Logger::writeToLog lands in it (and in the
    log file of every other live state). close() takes the file out of the process-wide
    logger, prunes the folder to its ten most recently modified files and deletes the
    file logger. The destructor closes.

    open() and close() run on the thread that builds or destroys the owning state.
*/
class LyraxLogFile
{
public:
    static constexpr int filesKept = 10;

    LyraxLogFile() = default;
    ~LyraxLogFile();

    /** The folder of all log files, "logs" in the product data folder. */
    static juce::File logFolder();

    /** Creates the file and starts logging to it. A folder or file that cannot be
        written leaves the log silent. Does nothing when already open. */
    void open();

    /** Stops logging to the file, prunes the log folder and deletes the file logger.
        Does nothing when not open. */
    void close();

    /** The open file, or an empty file when closed. */
    juce::File getFile() const;

    /** Deletes the least recently modified files directly inside `folder` (any name,
        hidden ones too; no folders) until at most `filesToKeep` remain. A file whose time
        cannot be read counts as the oldest; one that cannot be deleted is left. */
    static void pruneFolder (const juce::File& folder, int filesToKeep);

private:
    std::unique_ptr<juce::FileLogger> logger;

    JUCE_DECLARE_NON_COPYABLE (LyraxLogFile)
};
