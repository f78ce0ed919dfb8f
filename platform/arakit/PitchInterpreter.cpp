#include "platform/arakit/PitchInterpreter.h"

namespace arakit
{
juce::String PitchInterpreter::getNoteNameForCircleOfFifthIndex (int circleOfFifthIndex)
{
    // Seven naturals in fifths from F; every seven steps up adds a sharp, down a flat.
    static constexpr const char* naturals = "FCGDAEB";
    const int fromF = circleOfFifthIndex + 1;
    const int letter = ((fromF % 7) + 7) % 7;
    const int accidentals = (fromF - letter) / 7;

    return juce::String::charToString (naturals[letter])
           + juce::String::repeatedString (accidentals > 0 ? "#" : "b", std::abs (accidentals));
}
} // namespace arakit
