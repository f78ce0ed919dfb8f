#pragma once

#include "drummidi/Mapping.h"
#include "drummidi/MappingStore.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <string>

namespace DrumMidi::test
{
/** The base of the store tests: a preset folder path in a fresh temporary folder; the
    folder itself does not exist yet. */
class PresetFolderTest : public ::testing::Test
{
protected:
    lyrax::test::ScopedTemporaryFolder temporary;
    juce::File folder = temporary.getChildFile ("DrumMidiMappings");
};

/** A user preset record with the General MIDI notes. */
Mapping userMapping (const std::string& id, const std::string& name, int revision = 1);

/** The text of a preset file written by hand, on one line with LF endings: not the
    layout the store writes, so a rewrite by the store shows in the bytes. */
juce::String handWrittenPresetFile (const std::string& id, const std::string& name, int revision = 1,
                                    const juce::String& notesJson = "\"kick\": 36, \"snare\": 38, \"closed_hi_hat\": 42, "
                                                                    "\"open_hi_hat\": 46, \"low_tom\": 43, \"mid_tom\": 47, "
                                                                    "\"high_tom\": 50, \"crash\": 49, \"ride\": 51");

/** Writes `text` as UTF-8 into the folder's child `fileName`, creating the folder. */
juce::File writeTextFile (const juce::File& folder, const juce::String& fileName, const juce::String& text);

/** Every file in the folder (hidden ones included) by name, with its exact bytes. */
std::map<juce::String, juce::MemoryBlock> folderContents (const juce::File& folder);

/** The ids of the presets in order. */
std::vector<std::string> idsOf (const MappingStore::State& state);

/** The names of the presets in order. */
std::vector<std::string> namesOf (const MappingStore::State& state);

/** Counts the change messages of a broadcaster while it lives. */
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& broadcasterToWatch);
    ~ChangeCounter() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int count = 0;

private:
    juce::ChangeBroadcaster& broadcaster;
};

/** The lines that begin with `prefix`. */
juce::StringArray linesStartingWith (const juce::StringArray& lines, const juce::String& prefix);
/** A second process on a preset folder. */
inline constexpr const char* roleVariable = "LYRAX_DRUMMIDI_CHILD_ROLE";
inline constexpr const char* folderVariable = "LYRAX_DRUMMIDI_CHILD_FOLDER";

// The child gives up waiting after this long, so that it never outlives a failed parent.
inline constexpr int childPatienceMilliseconds = 30000;

inline juce::File releaseFileFor (const juce::File& folder)
{
    return folder.getSiblingFile ("release-child");
}

// The test program again, running only the helper test DrumMidiChildProcess.ActsOnTheSharedFolder
// (tests/drummidi/TwoProcessTest.cpp) in the given role: "hold-lock", "save" or "delete-all".
class ChildStore
{
public:
    ChildStore (const juce::String& role, const juce::File& folder)
    {
        setenv (roleVariable, role.toRawUTF8(), 1);
        setenv (folderVariable, folder.getFullPathName().toRawUTF8(), 1);
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        started = process.start (juce::StringArray { program.getFullPathName(),
                                                     "--gtest_filter=DrumMidiChildProcess.ActsOnTheSharedFolder" },
                                 juce::ChildProcess::wantStdOut);
        unsetenv (roleVariable);
        unsetenv (folderVariable);
    }

    ~ChildStore()
    {
        if (process.isRunning())
            process.kill();
    }

    // Reads the child's output up to the first line beginning with `marker`; returns
    // that line, or an empty string when the output ended first.
    juce::String readLineStartingWith (const juce::String& marker)
    {
        juce::MemoryOutputStream line;
        char c = 0;
        while (process.readProcessOutput (&c, 1) == 1)
        {
            if (c != '\n')
            {
                line.writeByte (c);
                continue;
            }

            const auto text = line.toString().trimEnd();
            output << text << "\n";
            if (text.startsWith (marker))
                return text;
            line.reset();
        }
        return {};
    }

    // Waits for the child to end; true when its helper test passed.
    bool finishedWell()
    {
        output << process.readAllProcessOutput();
        return process.waitForProcessToFinish (childPatienceMilliseconds) && process.getExitCode() == 0;
    }

    bool started = false;
    juce::String output;

private:
    juce::ChildProcess process;
};
} // namespace DrumMidi::test
