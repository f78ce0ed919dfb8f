/*
 * Declares a listener for tests that remembers what a model announces. Each overridden callback
 * hands its arguments to the private record template, which adds a line to transcript and then
 * informs afterRecording. A test registers the object with the model, acts on the model and then
 * reads transcript directly or filters it with linesOf. The records pile up until the test clears
 * them; the listener itself does not.
 */
#pragma once

#include "model/PitchModel.h"

#include <functional>
#include <string>
#include <vector>

namespace lyrax::test
{
/** A PitchModel listener that writes every notification it hears into `transcript`, one
    line each, as the operation's name and its arguments: texts as they are, booleans as
    true or false, numbers in their shortest form, colours as ARGB hex, enumerations as
    their numbers, a profile by its profileName (or null) and a spectrogram as
    "spectrogram" (or null). */
class RecordingPitchModelListener : public PitchModel::Listener
{
public:
    // In order of arrival across all operations, so it also shows which notification came first.
    // It is public so that a test can clear it between steps.
    std::vector<std::string> transcript;

    /** The spectrograms received with onSpectrogramResults, in order. */
    std::vector<std::shared_ptr<SpectrogramGaborator>> spectrograms;

    /** Called after each line is recorded, with that line. */
    std::function<void (const std::string&)> afterRecording;

    /** The recorded lines that begin with `operation`. */
    std::vector<std::string> linesOf (const std::string& operation) const;

    // With override on each callback, a changed signature in the Listener interface stops
    // compilation here instead of quietly losing notifications. The const on by-value parameters
    // is not part of the signature and makes no difference.
    void onActiveGroupChanged (juce::String track) override;
    void onGroupAdded (juce::String track, const juce::String displayName, juce::Colour colour, bool showSpectrogram,
                       bool showNotes, bool showMidi, juce::String algorithmName, juce::String profileName,
                       bool playAudio, bool playMidi, float midiVolume, float midiPan, float audioVolume,
                       float audioPan) override;
    void onGroupRemoved (juce::String track) override;
    void onGroupRenamed (juce::String oldName, juce::String newName) override;
    void onTrackClipsChanged() override;
    // Takes std::string where most callbacks take juce::String; the type has to match the
    // interface or the override fails.
    void onClipIdentityChanged (const std::string track, const std::string oldClip, const std::string newClip) override;
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible) override;
    void onClipAdded (const juce::String track, const juce::String clip, double timelineStart, double timelineEnd) override;
    void onClipRemoved (const juce::String track, const juce::String clip) override;
    void onClipColorChanged (const juce::String track, const juce::String clip, juce::Colour colour) override;
    // Carries the old start as well as the new one, so a test can check where the clip came from.
    void onClipStartTimeChanged (const juce::String track, const juce::String clip, double previousStart, double start,
                                 double end) override;
    void onClipSubsectionStartTimeChanged (const juce::String track, const juce::String clip, double previousStart,
                                           double start, double end) override;
    void onClipRenamed (const std::string track, const std::string oldClip, const std::string newClip) override;
    void onPitchResultsGenerated (juce::String layerName, bool showMidi, bool showNotes) override;
    void onPitchNotesReanalyzed (const juce::String layerName) override;
    // The pointer is also kept in spectrograms, so the recorder holds the spectrogram alive until
    // that vector is cleared.
    void onSpectrogramResults (juce::String layerName, std::shared_ptr<SpectrogramGaborator> spectrogram,
                               bool shown) override;
    void onAlgorithmChanged (const juce::String track, const juce::String algorithmName) override;
    void onDrumRefinementsChanged (const juce::String track) override;
    void onDrumRefinementsReset (const juce::String track) override;
    void onDrumRefinementNotesRegenerated (const juce::String track, const juce::String layerName) override;
    void onNotesEdited (juce::String track, bool edited) override;
    void onNotesRegnerated (const juce::String track, const juce::String layerName) override;
    void onPitchAlgoParamChanged (juce::String track, PitchModel::LayerType layer, PitchModel::AlgoParamId param,
                                  float value, juce::String text) override;
    void onOtherParamChanged (PitchModel::OtherParamId param, float value, juce::String text) override;
    // The profile may be null. It is only read during the call and the pointer is not kept.
    void onProfileChanged (const juce::String track, const InstrumentProfile* profile) override;
    void onLabelSetChanged() override;
    void onAudioPlayStateChanged (juce::String track, bool on) override;
    void onMidiPlayStateChanged (juce::String track, bool on) override;
    void onMidiVolumeChanged (juce::String track, float volume) override;
    void onMidiPanChanged (juce::String track, float pan) override;
    void onAudioVolumeChanged (juce::String track, float volume) override;
    void onAudioPanChanged (juce::String track, float pan) override;
    void onJobAdded (const juce::String jobKind, const juce::String track) override;
    void onJobRemoved (const juce::String jobKind, const juce::String track) override;

private:
    // Defined in the .cpp file, which is enough because only the callbacks there call it. Each
    // argument type needs a matching describe overload in that file, so a callback with a new type
    // needs a new overload too.
    template <typename... Args>
    void record (const char* operation, const Args&... args);
};
} // namespace lyrax::test
