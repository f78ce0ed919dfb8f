#pragma once

#include "model/PitchModel.h"
#include "views/PanSlider.h"
#include "views/VolumeFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The pop-up mixer of one track: an "Audio" strip for the track's own audio and a
    "MIDI" strip for the sampler playback of its notes, each with a pan slider above a
    volume fader. The controls show the values the track had when the pop-up opened;
    moving one writes the track's property through the PitchModel at once.

    The mixer holds the track's name, not its index: each change finds the track again,
    and a track renamed or removed while the pop-up is open gets no write.

    The one custom item of a juce::PopupMenu, which owns it; clicks inside neither
    choose the item nor close the menu. Message thread only.
*/
class PitchTrackMixControls : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr int idealWidth = 150;
    static constexpr int idealHeight = 180;

    /** Controls of the track `trackName` (a name without "|"), set from its values now. */
    PitchTrackMixControls (PitchModel& model, const juce::String& trackName);

    /** Opens the mixer of `trackName` (any "|" is removed) under a menu that points at
        `target` and prefers to open upwards. Nothing opens when the model has no such
        track. */
    static void showFor (PitchModel& model, const juce::String& trackName, juce::Component& target);

    void getIdealSize (int& idealWidthOut, int& idealHeightOut) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    VolumeFader& getAudioVolume() noexcept { return m_audioVolume; }
    PanSlider& getAudioPan() noexcept { return m_audioPan; }
    VolumeFader& getMidiVolume() noexcept { return m_midiVolume; }
    PanSlider& getMidiPan() noexcept { return m_midiPan; }

private:
    /** Connects `slider` to the track property `property` and its setter. The setter is a
        template argument: a member-function pointer kept in the slider's callback is a value
        that GCC's analysis of sanitizer builds cannot follow ("may be used uninitialized"). */
    template <void (PitchModel::*setter) (int, float)>
    void attach (juce::Slider& slider, const juce::Identifier& property, int index);

    void paintChannelBg (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const;

    juce::Rectangle<int> m_audioArea;
    juce::Rectangle<int> m_midiArea;
    PitchModel& m_model;
    juce::String m_trackName;
    VolumeFader m_audioVolume;
    PanSlider m_audioPan;
    VolumeFader m_midiVolume;
    PanSlider m_midiPan;

    JUCE_DECLARE_NON_COPYABLE (PitchTrackMixControls)
};
