#pragma once

#include <juce_core/juce_core.h>

namespace lyrax
{
/** The maker's folder inside the user's application data folder, "ZodivodOruri".

    On macOS it lies in "Application Support" of the user's Library folder; on Linux
    directly in JUCE's user application data folder (~/.config). Nothing is created.
    The drum mapping presets live in its child "DrumMidiMappings".
*/
juce::File productDataRoot();

/** The product's own data folder, productDataRoot()/"LyraxDerod": the settings file,
    "logs" and "diagnostics" live here. Nothing is created. */
juce::File productDataFolder();
} // namespace lyrax
