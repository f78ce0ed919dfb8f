#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>

class SpectrogramGaborator;
struct InstrumentProfile;

/** A drawable layer of a track; maps to ShowSpectrogram, ShowNotes, ShowMidi, ShowOnsets.
    Reached as PitchModel::LayerType. */
enum class PitchModelLayerType : int
{
    Spectrogram = 0,
    Notes = 1,
    Midi = 2,
    Onsets = 3
};

/** The analysis parameter an onPitchAlgoParamChanged notification reports. Reached as
    PitchModel::AlgoParamId. */
enum class PitchModelAlgoParamId : int
{
    NoteStart = 1,     ///< the sensitivity
    Profile = 6,       ///< the instrument profile; its name travels as the text
    ShowPitchBends = 7 ///< the pitch-bend display
};

/** The document parameter an onOtherParamChanged notification reports. Reached as
    PitchModel::OtherParamId. */
enum class PitchModelOtherParamId : int
{
    MidiEditMode = 7
};

/** Hears of every change of a PitchModel, on the message thread; reached as
    PitchModel::Listener. Every operation does nothing unless overridden.

    "track" is a track name as stored in GroupName; a layer name is track, "|", clip.
    Listeners are called in registration order, synchronously, by the model and by the
    document owners, which send their own notifications through the model's list.
*/
class PitchModelListener
{
public:
    virtual ~PitchModelListener() = default;

    //==============================================================================
    // Tracks

    virtual void onActiveGroupChanged (juce::String /*track*/) {}
    virtual void onGroupAdded (juce::String /*track*/, const juce::String /*displayName*/, juce::Colour /*colour*/,
                               bool /*showSpectrogram*/, bool /*showNotes*/, bool /*showMidi*/,
                               juce::String /*algorithmName*/, juce::String /*profileName*/, bool /*playAudio*/,
                               bool /*playMidi*/, float /*midiVolume*/, float /*midiPan*/, float /*audioVolume*/,
                               float /*audioPan*/)
    {
    }
    virtual void onGroupRemoved (juce::String /*track*/) {}
    virtual void onGroupRenamed (juce::String /*oldName*/, juce::String /*newName*/) {}
    /** The colours of the track labels were changed in the model. */
    virtual void onLabelSetChanged() {}

    //==============================================================================
    // Clips

    /** The set or order of the document's clips changed. */
    virtual void onTrackClipsChanged() {}
    virtual void onClipIdentityChanged (const std::string /*track*/, const std::string /*oldClip*/,
                                        const std::string /*newClip*/)
    {
    }
    virtual void onClipAdded (const juce::String /*track*/, const juce::String /*clip*/, double /*timelineStart*/,
                              double /*timelineEnd*/)
    {
    }
    virtual void onClipRemoved (const juce::String /*track*/, const juce::String /*clip*/) {}
    virtual void onClipRenamed (const std::string /*track*/, const std::string /*oldClip*/, const std::string /*newClip*/)
    {
    }
    virtual void onClipColorChanged (const juce::String /*track*/, const juce::String /*clip*/, juce::Colour /*colour*/)
    {
    }
    virtual void onClipStartTimeChanged (const juce::String /*track*/, const juce::String /*clip*/,
                                         double /*previousStart*/, double /*start*/, double /*end*/)
    {
    }
    virtual void onClipSubsectionStartTimeChanged (const juce::String /*track*/, const juce::String /*clip*/,
                                                   double /*previousStart*/, double /*start*/, double /*end*/)
    {
    }

    //==============================================================================
    // Analysis results and notes

    virtual void onPitchResultsGenerated (juce::String /*layerName*/, bool /*showMidi*/, bool /*showNotes*/) {}
    virtual void onPitchNotesReanalyzed (const juce::String /*layerName*/) {}
    virtual void onSpectrogramResults (juce::String /*layerName*/, std::shared_ptr<SpectrogramGaborator> /*spectrogram*/,
                                       bool /*shown*/)
    {
    }
    virtual void onNotesRegnerated (const juce::String /*track*/, const juce::String /*layerName*/) {}
    virtual void onNotesEdited (juce::String /*track*/, bool /*edited*/) {}

    //==============================================================================
    // Drum refinement: the per-class thresholds of a track

    virtual void onDrumRefinementsChanged (const juce::String /*track*/) {}
    virtual void onDrumRefinementsReset (const juce::String /*track*/) {}
    virtual void onDrumRefinementNotesRegenerated (const juce::String /*track*/, const juce::String /*layerName*/) {}

    //==============================================================================
    // Analysis settings and layers

    virtual void onLayerVisibilityChanged (juce::String /*track*/, PitchModelLayerType /*layer*/, bool /*visible*/) {}
    virtual void onAlgorithmChanged (const juce::String /*track*/, const juce::String /*algorithmName*/) {}
    virtual void onProfileChanged (const juce::String /*track*/, const InstrumentProfile* /*profile*/) {}
    virtual void onPitchAlgoParamChanged (juce::String /*track*/, PitchModelLayerType /*layer*/,
                                          PitchModelAlgoParamId /*param*/, float /*value*/, juce::String /*text*/)
    {
    }
    virtual void onOtherParamChanged (PitchModelOtherParamId /*param*/, float /*value*/, juce::String /*text*/) {}

    //==============================================================================
    // Playback switches and levels

    virtual void onAudioPlayStateChanged (juce::String /*track*/, bool /*on*/) {}
    virtual void onMidiPlayStateChanged (juce::String /*track*/, bool /*on*/) {}
    virtual void onAudioVolumeChanged (juce::String /*track*/, float /*volume*/) {}
    virtual void onAudioPanChanged (juce::String /*track*/, float /*pan*/) {}
    virtual void onMidiVolumeChanged (juce::String /*track*/, float /*volume*/) {}
    virtual void onMidiPanChanged (juce::String /*track*/, float /*pan*/) {}

    //==============================================================================
    // Analysis jobs of the document owner

    virtual void onJobAdded (const juce::String /*jobKind*/, const juce::String /*track*/) {}
    virtual void onJobRemoved (const juce::String /*jobKind*/, const juce::String /*track*/) {}
};
