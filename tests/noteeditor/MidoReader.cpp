/*
 * Runs a Python script on a MIDI file and turns the JSON it prints into event lists for tests. A
 * failed start, a timeout or a non-zero exit code is reported through ADD_FAILURE and gives
 * nullopt, so callers must check the result before using it.
 */
#include "tests/noteeditor/MidoReader.h"

#include <gtest/gtest.h>

namespace lyrax::test
{
namespace
{
    int intOf (const juce::var& event, const char* key)
    {
        // The -1 keeps a missing field apart from a real 0, such as channel 0 or velocity 0.
        return event.hasProperty (key) ? static_cast<int> (event[key]) : -1;
    }
} // namespace

std::optional<MidoFile> readWithMido (const juce::File& file)
{
    juce::ChildProcess python;
    if (! python.start (juce::StringArray { LYRAX_SYSTEM_PYTHON, LYRAX_MIDI_TO_JSON_SCRIPT, file.getFullPathName() },
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "could not start " << LYRAX_SYSTEM_PYTHON;
        return std::nullopt;
    }

    // Reading comes before waiting: a child that fills its output pipe blocks until someone reads
    // it, and the wait would then time out.
    const auto output = python.readAllProcessOutput();
    if (! python.waitForProcessToFinish (60000) || python.getExitCode() != 0)
    {
        ADD_FAILURE() << output;
        return std::nullopt;
    }

    const auto json = juce::JSON::parse (output);
    MidoFile midi;
    midi.type = json["type"];
    midi.ticksPerBeat = json["ticksPerBeat"];

    if (const auto* tracks = json["tracks"].getArray())
        for (const auto& track : *tracks)
        {
            auto& events = midi.tracks.emplace_back();
            if (const auto* list = track.getArray())
                for (const auto& item : *list)
                    events.push_back ({ item["type"].toString(),
                                        static_cast<juce::int64> (item["tick"]),
                                        intOf (item, "channel"),
                                        intOf (item, "note"),
                                        intOf (item, "velocity"),
                                        item["name"].toString() });
        }

    return midi;
}

std::vector<MidoEvent> notesOf (const std::vector<MidoEvent>& track)
{
    std::vector<MidoEvent> notes;
    // A note_on with velocity 0 stays a note_on here; it is not turned into a note_off.
    for (const auto& event : track)
        if (event.type == "note_on" || event.type == "note_off")
            notes.push_back (event);
    return notes;
}
} // namespace lyrax::test
