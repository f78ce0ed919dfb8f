// A track's analysis settings (sensitivity, profile, algorithm) and the switches that show
// its layers and play its MIDI.

#include "model/PitchModel.h"

#include "model/core/Identifiers.h"

namespace
{
const juce::Identifier& layerProperty (PitchModel::LayerType layer)
{
    switch (layer)
    {
        case PitchModel::LayerType::Spectrogram:
            return IDs::ShowSpectrogram;
        case PitchModel::LayerType::Notes:
            return IDs::ShowNotes;
        case PitchModel::LayerType::Midi:
            return IDs::ShowMidi;
        case PitchModel::LayerType::Onsets:
            return IDs::ShowOnsets;
    }

    // Reached only by a value outside the enum, such as a bad cast; where assertions are disabled
    // it falls through to the MIDI switch.
    jassertfalse; // not a layer
    return IDs::ShowMidi;
}
} // namespace

// Stores the sensitivity and reports it; with `reapply` it also updates the notes of the track's
// clips. The value must be stored before that, because thresholdNoteEvents reads it back through
// GetNoteStart.
void PitchModel::SetAlgoNoteStart (int index, float value, bool reapply)
{
    // An unordered comparison (a NaN) counts as no change.
    const auto current = GetNoteStart (index);
    if (! isValidIndex (index) || ! (current < value || current > value))
        return;

    setGroupPropertyFloat (index, IDs::NoteStart, value);
    const auto trackName = getGroupPropertyString (index, IDs::GroupName);

    if (reapply)
    {
        const auto layers = docControllerCallbacks != nullptr ? docControllerCallbacks->onGetClipNamesForTrack (trackName)
                                                              : std::vector<juce::String> {};
        // Starting false for an empty list keeps the edited flag when there was nothing to decode.
        auto everyLayerDecoded = ! layers.empty();

        for (const auto& layer : layers)
        {
            if (! thresholdNoteEvents (layer.toStdString()))
            {
                // This layer kept its old notes, which may include edits, so the flag must not be
                // cleared for the track.
                everyLayerDecoded = false;
                continue;
            }

            // Filtering comes before the notification, so listeners that fetch the notes see the
            // filtered list.
            FilterNoteEventsInSubsection (layer.toStdString());
            listeners.call ([&] (Listener& l) { l.onNotesRegnerated (trackName, layer); });
        }

        // The re-decoded notes replaced whatever the user had edited.
        if (IsDrumAnalysis (index) && everyLayerDecoded)
            SetNotesEdited (index, false);
    }

    notifyAlgoParamChange (trackName, LayerType::Midi, AlgoParamId::NoteStart, value, {});
}

// Choosing a profile also overwrites the track's sensitivity and pitch-bend display with the
// profile's values. Repeating the current name, in any case, does nothing and so keeps later
// adjustments.
void PitchModel::SetProfileName (int index, std::string name)
{
    const juce::String profileName (name);
    if (! isValidIndex (index) || getGroupPropertyString (index, IDs::Profile).equalsIgnoreCase (profileName))
        return;

    // For an unregistered name the settings come from g_default, but listeners get a null profile
    // and the requested name is still stored.
    const auto* registered = GetInstrumentProfile (name);
    const auto& profile = registered != nullptr ? *registered : g_default;
    const auto trackName = getGroupPropertyString (index, IDs::GroupName);

    // Sent before anything is stored: a listener that asks the model for the profile now still
    // gets the old name. The parameter notification at the end follows the change.
    listeners.call ([&] (Listener& l) { l.onProfileChanged (trackName, registered); });

    // Existing notes are not re-decoded here, as `reapply` is false.
    SetAlgoNoteStart (index, profile.config.sensitivity, false);
    SetShowPitchBends (index, profile.config.showPitchBendsDefault);
    setGroupPropertyString (index, IDs::Profile, profileName);

    notifyAlgoParamChange (trackName, LayerType::Midi, AlgoParamId::Profile, 0.0f, profileName);
}

void PitchModel::SetDefaultAlgoName (const std::string& name)
{
    // As SetAlgoName: the one algorithm stands for every name.
    juce::ignoreUnused (name);
    defaultAlgoName = kDrumAlgorithmName;
}

void PitchModel::SetAlgoName (int index, std::string name, bool reanalyse)
{
    // Drum transcription is the only algorithm; whatever was asked for, it is the one used.
    juce::ignoreUnused (name);
    const juce::String algorithm (kDrumAlgorithmName);

    if (! isValidIndex (index) || getGroupPropertyString (index, IDs::PitchAlgoName).equalsIgnoreCase (algorithm))
        return;

    const auto trackName = getGroupPropertyString (index, IDs::GroupName);
    setGroupPropertyString (index, IDs::PitchAlgoName, algorithm);
    // The sensitivity returns to the algorithm's default, discarding the track's own value.
    SetAlgoNoteStart (index, GetDefaultSensitivity (algorithm), false);

    // Drum tracks do not show the notes layer.
    if (IsShowingNotes (index))
        SetLayerVisibility (index, LayerType::Notes, false);

    listeners.call ([&] (Listener& l) { l.onAlgorithmChanged (trackName, algorithm); });

    // Showing the MIDI layer also requests note results if they are not available.
    if (reanalyse)
    {
        ReAnalyzePitches (trackName);
        SetLayerVisibility (index, LayerType::Midi, true);
    }
}

// There is no check for an unchanged value: showing a visible layer again repeats the request and
// the notification.
void PitchModel::SetLayerVisibility (int index, LayerType layer, bool visible)
{
    if (! isValidIndex (index))
        return;

    // Only showing is refused; hiding must still work, as SetAlgoName relies on it.
    if (layer == LayerType::Notes && visible && IsDrumAnalysis (index))
        return;

    const auto name = getGroupPropertyString (index, IDs::GroupName);

    if (visible)
    {
        // The spectrogram has its own request; the other three layers share the note results.
        if (layer == LayerType::Spectrogram)
            RequestSpectrogramForTrackIfNotAvailable (name);
        else
            RequestPitchNoteResultsIfNotAvailable (name);
    }

    setGroupPropertyBool (index, layerProperty (layer), visible);
    listeners.call ([&] (Listener& l) { l.onLayerVisibilityChanged (name, layer, visible); });
}

void PitchModel::SetPlayMidi (int index, bool on)
{
    if (! isValidIndex (index) || on == IsPlayMidiEnabled (index))
        return;

    setGroupPropertyBool (index, IDs::PlayMidi, on);
    // Listeners hear of the layer before the play state. Switching playback off leaves the layer
    // visible.
    if (on)
        SetLayerVisibility (index, LayerType::Midi, true);

    const auto name = getGroupPropertyString (index, IDs::GroupName);
    listeners.call ([&] (Listener& l) { l.onMidiPlayStateChanged (name, on); });
}
