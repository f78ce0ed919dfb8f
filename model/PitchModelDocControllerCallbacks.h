#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the PitchModel asks of its document owner (the ARA document controller, or the
    non-ARA state). The model calls these on the message thread, only while its pointer
    to the owner is set; requests may be refused, the model does not retry. */
class PitchModelDocControllerCallbacks
{
public:
    virtual ~PitchModelDocControllerCallbacks() = default;

    /** Analyse every clip of the track. */
    virtual void onAnalyzeTrackCallback (juce::String track) = 0;

    /** Analyse one clip. */
    virtual void onAnalyzeClip (juce::String track, juce::String clip) = 0;

    /** Compute the spectrograms of the whole track. */
    virtual void onRequestSpectrogramTrack (juce::String track) = 0;

    /** Compute one clip's spectrogram. */
    virtual void onRequestSpectrogramForClip (juce::String track, juce::String clip) = 0;

    /** The layer names of the track's clips: track name, "|", clip name each. */
    virtual std::vector<juce::String> onGetClipNamesForTrack (juce::String track) = 0;

    /** Whether an audio-to-MIDI analysis of the track runs or waits. */
    virtual bool onIsAnalysisInProgress (juce::String track) = 0;
};
