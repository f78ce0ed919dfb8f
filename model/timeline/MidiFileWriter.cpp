#include "model/timeline/MidiFileWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lyrax::MidiFileWriter
{
namespace
{
    constexpr int largestTicksPerQuarterNote = 0x7fff;

    // juce::MidiFile rounds each timestamp to an int and writes the difference to the
    // previous event as a variable-length quantity, which the file format limits to 28 bits.
    constexpr double largestTick = std::numeric_limits<int>::max();
    constexpr double largestDelta = 0x0fffffff;

    juce::Result fail (const juce::File& target, const juce::String& reason)
    {
        const auto message = "Could not write the MIDI file " + target.getFullPathName().quoted() + ": " + reason + ".";
        juce::Logger::writeToLog (message);
        return juce::Result::fail (message);
    }

    /** The track with every tick before the start moved to tick 0 (JUCE's writer would
        otherwise shift the events after it), or false when an event lies where the file
        cannot hold it: beyond an int, too far after its predecessor, or not a number. */
    bool toWritableTicks (const juce::MidiMessageSequence& track, juce::MidiMessageSequence& writable)
    {
        writable = track;
        double previous = 0.0;

        for (auto* holder : writable)
        {
            const auto stamp = holder->message.getTimeStamp();
            const auto tick = std::round (std::max (0.0, stamp));

            if (std::isnan (stamp) || tick > largestTick || tick - previous > largestDelta)
                return false;

            holder->message.setTimeStamp (tick);
            previous = tick;
        }

        return true;
    }
} // namespace

juce::Result write (const juce::File& target, const juce::MidiMessageSequence& metaTrack,
                    const juce::MidiMessageSequence& notesTrack, int ticksPerQuarterNote)
{
    if (ticksPerQuarterNote < 1 || ticksPerQuarterNote > largestTicksPerQuarterNote)
        return fail (target, "the resolution of " + juce::String (ticksPerQuarterNote) + " ticks per quarter note is out of range");

    if (target.isDirectory())
        return fail (target, "it is a folder");

    if (! target.getParentDirectory().isDirectory())
        return fail (target, "its folder does not exist");

    juce::MidiMessageSequence writableMeta, writableNotes;

    if (! toWritableTicks (metaTrack, writableMeta) || ! toWritableTicks (notesTrack, writableNotes))
        return fail (target, "its events reach beyond the longest time a MIDI file can hold");

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);
    midiFile.addTrack (writableMeta);
    midiFile.addTrack (writableNotes);

    juce::MemoryOutputStream data;

    if (! midiFile.writeTo (data))
        return fail (target, "its data could not be put together");

    // The temporary file is deleted when it goes out of scope unless it replaced the target.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk())
            return fail (target, "it could not be created (" + stream.getStatus().getErrorMessage() + ")");

        stream.write (data.getData(), data.getDataSize());
        stream.flush();

        if (stream.getStatus().failed())
            return fail (target, "writing the data failed (" + stream.getStatus().getErrorMessage() + ")");
    }

    // A short write (a full disk) is not reported by the stream's flush: compare the sizes.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (data.getDataSize()))
        return fail (target, "not all of its data could be written");

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (target, "the finished file could not replace the target");

    return juce::Result::ok();
}
} // namespace lyrax::MidiFileWriter
