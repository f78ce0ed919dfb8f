#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace lyrax::fuzz
{
/** The JUCE environment of a fuzz target, made once: this thread is the message thread,
    and log lines (JUCE's assertions included) are dropped rather than printed for every
    input; a sanitizer report still ends or marks the run. */
inline void initialiseOnce()
{
    struct Environment : juce::Logger
    {
        Environment()
        {
            juce::MessageManager::getInstance();
            juce::Logger::setCurrentLogger (this);
        }

        void logMessage (const juce::String&) override {}
    };

    // Never destroyed: JUCE may still log an assertion while the program exits.
    static auto* environment = new Environment();
    juce::ignoreUnused (environment);
}

/** A file of the fuzz target's own, in a folder in memory where the machine has one;
    the folder goes when the program ends. */
inline juce::File scratchFile (const juce::String& name)
{
    struct Folder
    {
        Folder()
        {
            const juce::File shm ("/dev/shm");
            const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
            folder = base.getNonexistentChildFile ("lyrax-fuzz-", "", false);
            folder.createDirectory();
        }
        ~Folder() { folder.deleteRecursively(); }

        juce::File folder;
    };

    static Folder scratch;
    return scratch.folder.getChildFile (name);
}
} // namespace lyrax::fuzz
