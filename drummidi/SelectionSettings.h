#pragma once

#include "drummidi/Mapping.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace DrumMidi
{
/** Where the selected drum mapping is stored, as four callbacks.

    Made per export and per open mapping dialog (which moves it into itself); it holds
    only references to the settings it was made for and must not outlive them.
    Message thread only.
*/
struct SelectionSettings
{
    /** The stored mapping identifier. */
    std::function<std::string()> selectedId;

    /** The stored mapping name. */
    std::function<std::string()> selectedName;

    /** Stores the given mapping as the selected one. */
    std::function<juce::Result (const Mapping&)> selectMapping;

    /** Stores the mapping's identifier and name again, only when it is the selected one,
        so that a renamed preset is shown under its current name; succeeds without
        writing otherwise. */
    std::function<juce::Result (const Mapping&)> refreshSelectedName;
};

/** A selection bound to the "DrumMidiMappingId" and "DrumMidiMappingName" keys of the
    given application settings. Instantiated for AppSettings only. */
template <typename Settings>
SelectionSettings SettingsFor (Settings& settings);
} // namespace DrumMidi
