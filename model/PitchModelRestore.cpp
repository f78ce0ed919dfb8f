// Restoring the tracks from a saved track tree, bringing old saved values forward.

#include "model/PitchModel.h"

#include "model/core/Identifiers.h"

namespace
{
/** The saved value of a property, or `fallback` when the saved track lacks it. */
juce::var savedOr (const juce::ValueTree& saved, const juce::Identifier& property, const juce::var& fallback)
{
    return saved.hasProperty (property) ? saved.getProperty (property) : fallback;
}

/** The saved track name without "|", which no track name may contain. A name without one
    keeps its saved value and type. */
juce::var savedTrackName (const juce::ValueTree& saved)
{
    const auto name = saved.getProperty (IDs::GroupName);
    const auto text = name.toString();
    return text.containsChar ('|') ? juce::var (PitchModel::SanatizeRegionSeqName (text)) : name;
}
} // namespace

juce::ValueTree PitchModel::makeRestoredGroup (const juce::ValueTree& saved)
{
    // Older documents saved other profiles: a missing one becomes "other", and so does
    // "all" (any case).
    auto profile = savedOr (saved, IDs::Profile, "other").toString();
    if (profile.equalsIgnoreCase ("all"))
        profile = "other";

    // Properties marked "as saved" keep the saved value with its type, or a void value
    // when the saved track lacks them.
    juce::ValueTree group (IDs::PitchGroup);
    group.setProperty (IDs::GroupName, savedTrackName (saved), nullptr);
    group.setProperty (IDs::StemDisplayName, saved.getProperty (IDs::StemDisplayName), nullptr);
    group.setProperty (IDs::ShowSpectrogram, saved.getProperty (IDs::ShowSpectrogram), nullptr);
    group.setProperty (IDs::ShowNotes, false, nullptr); // drum tracks never show the notes layer
    group.setProperty (IDs::ShowMidi, saved.getProperty (IDs::ShowMidi), nullptr);
    group.setProperty (IDs::PitchAlgoName, kDrumAlgorithmName, nullptr);
    group.setProperty (IDs::Profile, profile, nullptr);
    group.setProperty (IDs::NoteStart, savedOr (saved, IDs::NoteStart, static_cast<double> (GetDefaultSensitivity (juce::String (kDrumAlgorithmName)))), nullptr);
    group.setProperty (IDs::ShowPitchbends, saved.getProperty (IDs::ShowPitchbends), nullptr);
    group.setProperty (IDs::PlayAudio, savedOr (saved, IDs::PlayAudio, true), nullptr);
    group.setProperty (IDs::AudioPlayVol, savedOr (saved, IDs::AudioPlayVol, 1.0), nullptr);
    group.setProperty (IDs::AudioPlayPan, savedOr (saved, IDs::AudioPlayPan, 0.0), nullptr);
    group.setProperty (IDs::PlayMidi, savedOr (saved, IDs::PlayMidi, false), nullptr);
    group.setProperty (IDs::MidiVol, savedOr (saved, IDs::MidiVol, 1.0), nullptr);
    group.setProperty (IDs::MidiPan, savedOr (saved, IDs::MidiPan, 0.0), nullptr);
    group.setProperty (IDs::NotesEdited, savedOr (saved, IDs::NotesEdited, false), nullptr);
    return group;
}

void PitchModel::carryThresholdsOver (const juce::ValueTree& savedTree, const juce::StringArray* resetTrackNames)
{
    std::map<juce::String, std::array<float, DrumTranscription::kNumClasses>> carried;

    for (const auto& saved : savedTree)
    {
        const auto savedName = savedTrackName (saved).toString();
        if (resetTrackNames != nullptr && resetTrackNames->contains (savedName, true))
            continue;

        const auto index = GetIndexOfGroup (savedName);
        if (index < 0)
            continue;

        const auto found = drumClassThresholds.find (getGroupPropertyString (index, IDs::GroupName));
        if (found != drumClassThresholds.end())
            carried.emplace (savedName, found->second); // the first saved track of a name wins
    }

    drumClassThresholds = std::move (carried);
}

void PitchModel::removeAllTracks()
{
    for (int i = state.getNumProperties(); --i >= 0;)
        state.removeProperty (state.getPropertyName (i), nullptr);

    for (int i = state.getNumChildren(); --i >= 0;)
        state.removeChild (i, nullptr);
}

void PitchModel::SetState (const juce::ValueTree& savedTree, bool reserved, const juce::StringArray* resetTrackNames)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::ignoreUnused (reserved);

    carryThresholdsOver (savedTree, resetTrackNames);

    if (resetTrackNames != nullptr)
        for (const auto& name : *resetTrackNames)
            listeners.call ([&] (Listener& l) { l.onDrumRefinementsReset (name); });

    removeAllTracks();

    state.setProperty (IDs::MidiEditMode, savedOr (savedTree, IDs::MidiEditMode, false), nullptr);
    const auto midiEditMode = static_cast<bool> (state.getProperty (IDs::MidiEditMode));
    listeners.call ([&] (Listener& l) {
        l.onOtherParamChanged (OtherParamId::MidiEditMode, midiEditMode ? 1.0f : 0.0f, {});
    });

    for (int i = 0; i < savedTree.getNumChildren(); ++i)
    {
        state.addChild (makeRestoredGroup (savedTree.getChild (i)), i, nullptr);

        if (getGroupPropertyString (i, IDs::StemDisplayName).isEmpty())
            setGroupPropertyString (i, IDs::StemDisplayName, getGroupPropertyString (i, IDs::GroupName));

        notifyGroupAdded (i);
    }
}
