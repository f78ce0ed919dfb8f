#pragma once

#include "model/PitchModelDocControllerCallbacks.h"

#include <map>
#include <string>
#include <vector>

namespace lyrax::test
{
/** A document owner that records the requests the model makes of it (analyses and
    spectrograms, one line each) and answers the clip-name query from `clipNames`. */
class RecordingDocController : public PitchModelDocControllerCallbacks
{
public:
    std::vector<std::string> requests;

    /** The layer names ("track|clip") answered per track name, compared exactly. */
    std::map<juce::String, std::vector<juce::String>> clipNames;

    void onAnalyzeTrackCallback (juce::String track) override;
    void onAnalyzeClip (juce::String track, juce::String clip) override;
    void onRequestSpectrogramTrack (juce::String track) override;
    void onRequestSpectrogramForClip (juce::String track, juce::String clip) override;
    std::vector<juce::String> onGetClipNamesForTrack (juce::String track) override;
    bool onIsAnalysisInProgress (juce::String track) override;
};
} // namespace lyrax::test
