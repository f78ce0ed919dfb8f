#pragma once

#include <juce_core/juce_core.h>

namespace arakit
{
/** Names of pitches given as positions on the circle of fifths, as key signatures give
    their roots. Pure; any thread. */
class PitchInterpreter
{
public:
    /** The note name of a circle-of-fifths index: 0 "C", 1 "G", -1 "F", 6 "F#", -6 "Gb",
        7 "C#", -7 "Cb"; further out the sharps or flats repeat ("F##", "Fbb"). */
    static juce::String getNoteNameForCircleOfFifthIndex (int circleOfFifthIndex);
};
} // namespace arakit
