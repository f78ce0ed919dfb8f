#pragma once

#include "drummidi/Mapping.h"
#include "drummidi/MappingStore.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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
} // namespace DrumMidi::test
