#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** The command-line transcription: reads an audio file (WAV, AIFF or FLAC), finds its drum
    hits with the embedded drum model and writes them as a Standard MIDI File on the
    default song timeline (120 BPM, 4/4): channel 10, each hit at its General MIDI note,
    its velocity from the decoded velocity.

    Prints a summary (hits per class, duration, time taken) to `out`, progress on long
    recordings and every error to `err`, one line each. Stands in for a host until there
    is one to run the plug-in in.
*/
class TranscribeCommand
{
public:
    TranscribeCommand (std::ostream& out, std::ostream& err);

    /** Runs with the arguments after the program name: the audio file and the MIDI file
        to write. Returns the exit code: 0 done, 1 failed, 2 wrong arguments. A failure
        never leaves a MIDI file behind, nor changes one that was there. */
    int run (const juce::StringArray& arguments);

private:
    int fail (const juce::String& message);
    void showProgress (float fraction);

    std::ostream& out;
    std::ostream& err;
    bool showsProgress = false;
    int lastPercentShown = -1;
};
