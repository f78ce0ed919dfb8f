#pragma once

#include "model/PitchModel.h"
#include "playback/LyraxMultiMidiTrackPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class SynthFactory;

/** The audio side of one track: plays each of its clips' notes through a sampler of its
    own and applies the track's audio play switch, volume and pan to the host audio.

    Owned by the ARA playback renderer (one per region sequence) or by the non-ARA
    renderer (one for the edited track), which decides by the track predicate which
    track this renderer answers for: every model notification that names another track
    is ignored. Clips are addressed by layer name (track, "|", clip).

    Message thread, except applyAudio (audio thread), which reads only atomics; the
    owner drives the player on the audio thread while isMidiPlayOn().
*/
class LyraxMidiRenderer : public PitchModel::Listener
{
public:
    using TrackPredicate = std::function<bool (const juce::String& trackName)>;

    /** Starts silent: switches off, unit volume, centred pan. Registers with the model;
        the model must outlive the renderer. */
    LyraxMidiRenderer (PitchModel& model, SynthFactory* synthFactory, TrackPredicate isOwnTrack);
    ~LyraxMidiRenderer() override;

    /** Re-reads the track's play switches, volumes and pans from the model; nothing for a
        track the model does not know. */
    void refreshAudioData (const juce::String& trackName);

    /** Makes the clip's MidiTrack with a sampler for its kind and its current notes, and
        starts it; nothing when the player holds the clip already. */
    void addMidiClip (const juce::String& layerName);

    /** Audio thread: applies the audio play switch, volume and pan in place to the
        region; clears it when `enabled` is false or the switch is off. */
    void applyAudio (const juce::AudioSourceChannelInfo& info, bool enabled);

    /** Moves a clip's player entry and kind to a new layer name. */
    void renameMidiClip (const juce::String& oldLayerName, const juce::String& newLayerName);

    /** Brings the clip's MidiTrack up to date when the predicate accepts the track. */
    void updateMidiTrackWithNotes (const juce::String& trackName, const juce::String& clipName);

    /** Gives the track a fresh sampler loaded with the drum or piano samples, prepared
        for the track's block size and rate. The track must not be playing. */
    void configureSynthForClip (const juce::String& layerName, MidiTrack& track, bool drum);

    /** Installs the clip's current results into its MidiTrack, rebuilding the track with
        the other sampler when the results changed between drum and pitched. */
    void updateMidiClipFromResults (const juce::String& layerName);

    LyraxMultiMidiTrackPlayer* getPlayer() noexcept { return player.get(); }
    bool isMidiPlayOn() const noexcept { return midiPlay.load (std::memory_order_relaxed); }
    bool isAudioPlayOn() const noexcept { return audioPlay.load (std::memory_order_relaxed); }
    float getAudioVolume() const noexcept { return audioVolume.load (std::memory_order_relaxed); }
    float getAudioPan() const noexcept { return audioPan.load (std::memory_order_relaxed); }

    /** For each clip with a sampler, whether that sampler plays drums. The owner erases
        an entry when it removes a clip itself. */
    std::map<juce::String, bool>& getClipKinds() noexcept { return clipKinds; }

    //==============================================================================
    void onGroupRemoved (juce::String track) override;
    void onClipAdded (const juce::String track, const juce::String clip, double timelineStart, double timelineEnd) override;
    void onClipRemoved (const juce::String track, const juce::String clip) override;
    void onPitchResultsGenerated (juce::String layerName, bool showMidi, bool showNotes) override;
    void onNotesRegnerated (const juce::String track, const juce::String layerName) override;
    void onAudioPlayStateChanged (juce::String track, bool on) override;
    void onMidiPlayStateChanged (juce::String track, bool on) override;
    void onMidiVolumeChanged (juce::String track, float volume) override;
    void onMidiPanChanged (juce::String track, float pan) override;
    void onAudioVolumeChanged (juce::String track, float volume) override;
    void onAudioPanChanged (juce::String track, float pan) override;

private:
    static juce::String layerNameOf (const juce::String& track, const juce::String& clip);
    void installResults (MidiTrack& track, const AAudioToPitch::OutputResults& results);
    void setAudioPan (float pan);

    PitchModel& model;
    TrackPredicate isOwnTrack;
    std::unique_ptr<LyraxMultiMidiTrackPlayer> player;

    std::atomic<bool> midiPlay { false };
    std::atomic<bool> audioPlay { false };
    std::atomic<float> audioVolume { 1.0f };
    std::atomic<float> audioPan { 0.0f };
    // left-from-left, left-from-right, right-from-left, right-from-right
    std::array<std::atomic<float>, 4> panMatrix { { { 1.0f }, { 0.0f }, { 0.0f }, { 1.0f } } };

    std::map<juce::String, bool> clipKinds;

    JUCE_DECLARE_NON_COPYABLE (LyraxMidiRenderer)
};
