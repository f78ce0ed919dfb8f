#pragma once

#include "model/PitchModel.h"
#include "views/MidiPlayButton.h"
#include "views/PitchTrackMixControlsButton.h"
#include "views/SoloButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The header at the left end of an audio track's row: the track's name and five
    switches bound to the track in the PitchModel: audio playback, MIDI playback, the
    pop-up mixer, and the note editor's spectrogram and MIDI-note layers.

    The switches only mirror the model: a click writes the model, and the model's
    notifications (or refreshFromPitchModel) bring every header of the track into line,
    without running a click handler. The track is addressed by its name with every "|"
    removed; a track the model does not have shows every switch off and ignores clicks.

    Owned by a workspace row; the model must outlive it. Message thread only.
*/
class AudioTrackHeader : public juce::Component,
                         public PitchModel::Listener
{
public:
    /** The colour of the two play switches when on. */
    static constexpr juce::uint32 playSwitchOnColour = 0xff0c6e1e;

    AudioTrackHeader (PitchModel& model, juce::String trackName, juce::Colour colour);
    ~AudioTrackHeader() override;

    /** The text of the name label; "Track" here. */
    virtual juce::String GetTrackLabelName();

    /** The name of the track the header shows; the name it was built with here. */
    virtual juce::String getTrackName();

    /** The colour of the track; the colour it was built with here. */
    virtual juce::Colour getTrackColor() const;

    /** The track's name as the model knows it: getTrackName() without any "|". */
    juce::String getSequenceName();

    /** Sets the four switches from the model, without running their click handlers. */
    void refreshFromPitchModel();

    /** Click handler of the two layer switches: shows or hides `layer` of the track. */
    void onShowLayer (juce::TextButton* button, PitchModel::LayerType layer);

    void paint (juce::Graphics&) override;
    void resized() override;

    // PitchModel::Listener
    void onGroupAdded (juce::String track, const juce::String displayName, juce::Colour colour, bool showSpectrogram,
                       bool showNotes, bool showMidi, juce::String algorithmName, juce::String profileName,
                       bool playAudio, bool playMidi, float midiVolume, float midiPan, float audioVolume,
                       float audioPan) override;
    void onLayerVisibilityChanged (juce::String track, PitchModel::LayerType layer, bool visible) override;
    void onAlgorithmChanged (const juce::String track, const juce::String algorithmName) override;
    void onAudioPlayStateChanged (juce::String track, bool on) override;
    void onMidiPlayStateChanged (juce::String track, bool on) override;

    juce::Label& getNameLabel() noexcept { return m_nameLabel; }
    SoloButton& getAudioSwitch() noexcept { return m_audioSwitch; }
    MidiPlayButton& getMidiSwitch() noexcept { return m_midiSwitch; }
    PitchTrackMixControlsButton& getMixButton() noexcept { return m_mixButton; }
    juce::TextButton& getSpectrogramSwitch() noexcept { return m_spectrogramSwitch; }
    juce::TextButton& getMidiLayerSwitch() noexcept { return m_midiLayerSwitch; }

protected:
    PitchModel& m_model;
    juce::Label m_nameLabel;
    SoloButton m_audioSwitch;
    MidiPlayButton m_midiSwitch;
    PitchTrackMixControlsButton m_mixButton;
    juce::TextButton m_spectrogramSwitch;
    juce::TextButton m_midiLayerSwitch;
    juce::String m_trackName; // as given; a derived header may keep it up to date
    juce::Colour m_trackColour;

private:
    /** Whether a notification names this header's track, ignoring case. */
    bool namesThisTrack (const juce::String& track);

    JUCE_DECLARE_NON_COPYABLE (AudioTrackHeader)
};
