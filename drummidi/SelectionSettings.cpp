/*
 * Builds the callbacks that read and store the selected drum mapping in the application settings.
 * They capture the settings by reference and keep no copy of the values, so each read returns what
 * is stored at that moment.
 */
#include "drummidi/SelectionSettings.h"

#include "drummidi/Utf8Text.h"
#include "model/AppSettings.h"

namespace DrumMidi
{
template <typename Settings>
SelectionSettings SettingsFor (Settings& settings)
{
    // The properties object is replaced at every reload of the settings file, so it is
    // fetched anew for each access.
    const auto storedId = [&settings] {
        return settings.properties->getValue (Settings::Keys::drumMidiMappingId, Settings::Defaults::drumMidiMappingId)
            .toStdString();
    };

    const auto store = [&settings] (const Mapping& mapping) { return settings.SetSelectedDrumMapping (toJuceString (mapping.id), toJuceString (mapping.name)); };

    SelectionSettings selection;
    selection.selectedId = storedId;
    selection.selectedName = [&settings] {
        return settings.properties->getValue (Settings::Keys::drumMidiMappingName, Settings::Defaults::drumMidiMappingName)
            .toStdString();
    };
    selection.selectMapping = store;
    // The two helpers are captured by value because they are locals that end with this function;
    // captured by reference they would dangle at the first call.
    selection.refreshSelectedName = [storedId, store] (const Mapping& mapping) { return storedId() == mapping.id ? store (mapping) : juce::Result::ok(); };
    return selection;
}

template SelectionSettings SettingsFor<AppSettings> (AppSettings&);
} // namespace DrumMidi
