#include "model/timeline/MidiFileWriter.h"

namespace lyrax::MidiFileWriter
{
namespace
{
    constexpr int largestTicksPerQuarterNote = 0x7fff;

    juce::Result fail (const juce::File& target, const juce::String& reason)
    {
        const auto message = "Could not write the MIDI file " + target.getFullPathName().quoted() + ": " + reason + ".";
        juce::Logger::writeToLog (message);
        return juce::Result::fail (message);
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

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);
    midiFile.addTrack (metaTrack);
    midiFile.addTrack (notesTrack);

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
