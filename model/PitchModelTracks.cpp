// Tracks: adding and finding them, their colours, typed getters and the notifying
// setters of the play switches, volumes, pans, the notes-edited flag and pitch bends.

#include "model/PitchModel.h"

#include "model/core/Identifiers.h"

#include <cmath>

namespace
{
// The colour of a track whose name has no entry in the colour map.
const juce::Colour kDefaultTrackColour { 0xff99a3b6 };

// New tracks start at volume 1.0, so a track can be raised to twice that level.
constexpr float kMaxVolume = 2.0f;
constexpr float kMinPan = -1.0f;
constexpr float kMaxPan = 1.0f;
} // namespace

// Appends a track with default playback levels and announces it. A rejected or duplicate key
// changes nothing and notifies nobody.
void PitchModel::AddGroup (juce::String key, juce::String displayName, bool showSpectrogram, bool showNotes,
                           bool showMidi, juce::Colour colour)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Lookups by name stop at the first "|", so such a track could never be found again
    // and would be announced under another track's index.
    if (key.containsChar ('|'))
    {
        juce::Logger::writeToLog ("Invalid track key in PitchModel::AddGroup: track='" + key + "', display='"
                                  + displayName + "'");
        return;
    }

    // The comparison ignores case: with "drums" present, adding "Drums" is dropped together with
    // its display name and colour.
    if (GetIndexOfGroup (key) >= 0)
        return;

    const juce::String algorithm (defaultAlgoName);
    // The drum algorithm starts with the "general" profile; any other algorithm name doubles as
    // the profile name.
    const auto profileName = algorithm.equalsIgnoreCase (kDrumAlgorithmName) ? juce::String ("general") : algorithm;
    const auto* registered = GetInstrumentProfile (profileName.toStdString());
    // The profile supplies only the pitch-bend default here. The sensitivity below comes from the
    // algorithm, unlike in SetProfileName, which takes it from the profile.
    const auto& profile = registered != nullptr ? *registered : g_default;

    juce::ValueTree group (IDs::PitchGroup);
    group.setProperty (IDs::GroupName, key, nullptr);
    group.setProperty (IDs::StemDisplayName, displayName, nullptr);
    group.setProperty (IDs::ShowSpectrogram, showSpectrogram, nullptr);
    group.setProperty (IDs::ShowNotes, showNotes, nullptr);
    group.setProperty (IDs::ShowMidi, showMidi, nullptr);
    group.setProperty (IDs::PitchAlgoName, algorithm, nullptr);
    group.setProperty (IDs::Profile, profileName, nullptr);
    group.setProperty (IDs::NoteStart, static_cast<double> (GetDefaultSensitivity (algorithm)), nullptr);
    group.setProperty (IDs::ShowPitchbends, profile.config.showPitchBendsDefault, nullptr);
    group.setProperty (IDs::PlayAudio, true, nullptr);
    group.setProperty (IDs::AudioPlayVol, 1.0, nullptr);
    group.setProperty (IDs::AudioPlayPan, 0.0, nullptr);
    group.setProperty (IDs::PlayMidi, false, nullptr);
    group.setProperty (IDs::MidiVol, 1.0, nullptr);
    group.setProperty (IDs::MidiPan, 0.0, nullptr);
    group.setProperty (IDs::NotesEdited, false, nullptr);
    state.appendChild (group, nullptr);

    // The colour has to be stored before the announcement, because notifyGroupAdded reads it back
    // through GetColorForGroup.
    trackColours[key] = colour;
    notifyGroupAdded (GetIndexOfGroup (key));
}

// Used for new and restored tracks alike. The track must already be in the state, since every
// argument is read from there by index.
void PitchModel::notifyGroupAdded (int index)
{
    // All values are read before the first listener runs, so each listener gets the same set even
    // if an earlier one changes the track.
    const auto track = getGroupPropertyString (index, IDs::GroupName);
    const auto displayName = getGroupPropertyString (index, IDs::StemDisplayName);
    const auto colour = GetColorForGroup (index);
    const auto showSpectrogram = IsShowingSpectrogram (index);
    const auto showNotes = IsShowingNotes (index);
    const auto showMidi = IsShowingMidi (index);
    const auto algorithm = getGroupPropertyString (index, IDs::PitchAlgoName);
    const auto profile = getGroupPropertyString (index, IDs::Profile);
    const auto playAudio = IsPlayAudioEnabled (index);
    const auto playMidi = IsPlayMidiEnabled (index);
    const auto midiVolume = GetMidiPlayVolume (index);
    const auto midiPan = GetMidiPlayPan (index);
    const auto audioVolume = GetAudioPlayVolume (index);
    const auto audioPan = GetAudioPlayPan (index);

    listeners.call ([&] (Listener& l) {
        l.onGroupAdded (track, displayName, colour, showSpectrogram, showNotes, showMidi, algorithm, profile,
                        playAudio, playMidi, midiVolume, midiPan, audioVolume, audioPan);
    });
}

// Accepts a track name or a whole layer name: "Drums|loop" is cut to "Drums" and matches a track
// stored as "drums". The first match wins; an empty or unknown name gives -1. The index is a child
// position, so it is good only until tracks are removed or reordered.
int PitchModel::GetIndexOfGroup (juce::String name) const
{
    juce::StringArray tokens;
    tokens.addTokens (name, "|", "");
    if (tokens.isEmpty())
        return -1;

    const auto& wanted = tokens[0];
    for (int i = 0; i < state.getNumChildren(); ++i)
        if (state.getChild (i).getProperty (IDs::GroupName).toString().equalsIgnoreCase (wanted))
            return i;

    return -1;
}

juce::Colour PitchModel::GetColorForGroup (int index) const
{
    // Covers the -1 that GetIndexOfGroup returns for an unknown track.
    if (index < 0)
        return juce::Colours::red;

    const auto found = trackColours.find (getGroupPropertyString (index, IDs::GroupName));
    return found != trackColours.end() ? found->second : kDefaultTrackColour;
}

//==============================================================================
bool PitchModel::IsShowingSpectrogram (int index) const { return getGroupPropertyBool (index, IDs::ShowSpectrogram); }
bool PitchModel::IsShowingNotes (int index) const { return getGroupPropertyBool (index, IDs::ShowNotes); }
bool PitchModel::IsShowingMidi (int index) const { return getGroupPropertyBool (index, IDs::ShowMidi); }
bool PitchModel::IsPlayAudioEnabled (int index) const { return getGroupPropertyBool (index, IDs::PlayAudio); }
bool PitchModel::IsPlayMidiEnabled (int index) const { return getGroupPropertyBool (index, IDs::PlayMidi); }
bool PitchModel::GetNotesEdited (int index) const { return getGroupPropertyBool (index, IDs::NotesEdited); }
// The level getters return the stored value; the limits are applied in the setters, not here.
float PitchModel::GetMidiPlayVolume (int index) const { return getGroupPropertyFloat (index, IDs::MidiVol); }
float PitchModel::GetMidiPlayPan (int index) const { return getGroupPropertyFloat (index, IDs::MidiPan); }
float PitchModel::GetAudioPlayVolume (int index) const { return getGroupPropertyFloat (index, IDs::AudioPlayVol); }
float PitchModel::GetAudioPlayPan (int index) const { return getGroupPropertyFloat (index, IDs::AudioPlayPan); }

//==============================================================================
void PitchModel::SetPlayAudio (int index, bool on)
{
    if (! isValidIndex (index) || on == IsPlayAudioEnabled (index))
        return;

    setGroupPropertyBool (index, IDs::PlayAudio, on);
    const auto track = getGroupPropertyString (index, IDs::GroupName);
    listeners.call ([&] (Listener& l) { l.onAudioPlayStateChanged (track, on); });
}

// Shared path of the four level setters: reject, clamp, compare, store, notify. The member pointer
// selects which listener operation is called, and overrides are still reached because the call is
// virtual.
void PitchModel::setNotifyingLevel (int index, const juce::Identifier& property, float value, float minimum,
                                    float maximum, void (Listener::*notification) (juce::String, float))
{
    // A NaN would pass through jlimit and never equal the stored value, so it would be stored and
    // announced on every call.
    if (! isValidIndex (index) || std::isnan (value))
        return;

    const auto clamped = juce::jlimit (minimum, maximum, value);
    // The comparison follows the clamping: with a maximum of 2.0, a request for 2.5 stores 2.0,
    // and a later 3.0 also clamps to 2.0 and ends here without a notification.
    if (clamped == getGroupPropertyFloat (index, property))
        return;

    setGroupPropertyFloat (index, property, clamped);
    const auto track = getGroupPropertyString (index, IDs::GroupName);
    // Listeners receive the clamped value, not the requested one, so their controls match what is
    // stored.
    listeners.call ([&] (Listener& l) { (l.*notification) (track, clamped); });
}

void PitchModel::SetMidiVolume (int index, float volume)
{
    setNotifyingLevel (index, IDs::MidiVol, volume, 0.0f, kMaxVolume, &Listener::onMidiVolumeChanged);
}

// Pans run from -1.0 to 1.0 around 0.0, where new tracks start; values outside are pulled to the
// nearer end.
void PitchModel::SetMidiPan (int index, float pan)
{
    setNotifyingLevel (index, IDs::MidiPan, pan, kMinPan, kMaxPan, &Listener::onMidiPanChanged);
}

void PitchModel::SetAudioPlayVolume (int index, float volume)
{
    setNotifyingLevel (index, IDs::AudioPlayVol, volume, 0.0f, kMaxVolume, &Listener::onAudioVolumeChanged);
}

void PitchModel::SetAudioPlayPan (int index, float pan)
{
    setNotifyingLevel (index, IDs::AudioPlayPan, pan, kMinPan, kMaxPan, &Listener::onAudioPanChanged);
}

// Besides edits, this is called with false when a fresh analysis or a complete re-decoding has
// replaced the notes. Listeners hear only real changes of the flag.
void PitchModel::SetNotesEdited (int index, bool edited)
{
    if (! isValidIndex (index) || edited == GetNotesEdited (index))
        return;

    // Stored as a number: saved documents hold it that way.
    state.getChild (index).setProperty (IDs::NotesEdited, edited ? 1.0 : 0.0, nullptr);
    // AddGroup stores a boolean false, so the property can hold either type, and code reading it
    // must accept both.
    const auto track = getGroupPropertyString (index, IDs::GroupName);
    listeners.call ([&] (Listener& l) { l.onNotesEdited (track, edited); });
}

// SetProfileName calls this with the profile's default, so a choice made by hand lasts only until
// the profile changes.
void PitchModel::SetShowPitchBends (int index, bool show)
{
    if (! isValidIndex (index) || show == getGroupPropertyBool (index, IDs::ShowPitchbends))
        return;

    setGroupPropertyBool (index, IDs::ShowPitchbends, show);
    // The switch travels as a number, 1.0 for on and 0.0 for off, because the notification carries
    // a float; the text stays empty.
    notifyAlgoParamChange (getGroupPropertyString (index, IDs::GroupName), LayerType::Midi, AlgoParamId::ShowPitchBends,
                           show ? 1.0f : 0.0f, {});
}
