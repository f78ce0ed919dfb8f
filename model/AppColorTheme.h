#pragma once

#include <juce_core/juce_core.h>

/** One colour theme of the interface. The look and feel derives every accent-coloured
    entry of its colour table from `accent`; note views shade a drum hit from
    `velocityLow` (velocity 0) to `velocityHigh` (velocity 1).

    The records live in LyraxDrumThemes; the texts are constants that outlive every copy.
    Colours are 32-bit ARGB, alpha in the top byte.
*/
struct AppColorTheme
{
    const char* id;   // stable identifier, stored in the "DrumTheme" setting
    const char* name; // display name of the settings page's theme choice
    juce::uint32 accent;
    juce::uint32 velocityLow;
    juce::uint32 velocityHigh;
};
