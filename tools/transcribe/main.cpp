// lyrax-transcribe: the drum transcription from the command line.
//   lyrax-transcribe <audio file> <MIDI file to write>

#include "tools/transcribe/TranscribeCommand.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return TranscribeCommand (std::cout, std::cerr).run (arguments);
}
