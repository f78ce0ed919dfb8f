#pragma once

#include "model/PitchModel.h"

#include <map>
#include <vector>

/** Answers the note editor's question for the clips of a track; asks for no analysis. */
class ClipNames : public PitchModelDocControllerCallbacks
{
public:
    void onAnalyzeTrackCallback (juce::String) override {}
    void onAnalyzeClip (juce::String, juce::String) override {}
    void onRequestSpectrogramTrack (juce::String) override {}
    void onRequestSpectrogramForClip (juce::String, juce::String) override {}
    std::vector<juce::String> onGetClipNamesForTrack (juce::String track) override { return clips[track]; }
    bool onIsAnalysisInProgress (juce::String) override { return false; }

    std::map<juce::String, std::vector<juce::String>> clips;
};
