/*
 * Stands in for the document owner: each analysis or spectrogram request becomes one text line in
 * requests, in call order, and starts no work. The two queries are answered without leaving a
 * line.
 */
#include "tests/model/support/RecordingDocController.h"

namespace lyrax::test
{
void RecordingDocController::onAnalyzeTrackCallback (juce::String track)
{
    requests.push_back ("onAnalyzeTrackCallback(" + track.toStdString() + ")");
}

void RecordingDocController::onAnalyzeClip (juce::String track, juce::String clip)
{
    requests.push_back ("onAnalyzeClip(" + track.toStdString() + ", " + clip.toStdString() + ")");
}

void RecordingDocController::onRequestSpectrogramTrack (juce::String track)
{
    requests.push_back ("onRequestSpectrogramTrack(" + track.toStdString() + ")");
}

void RecordingDocController::onRequestSpectrogramForClip (juce::String track, juce::String clip)
{
    requests.push_back ("onRequestSpectrogramForClip(" + track.toStdString() + ", " + clip.toStdString() + ")");
}

std::vector<juce::String> RecordingDocController::onGetClipNamesForTrack (juce::String track)
{
    const auto found = clipNames.find (track);
    // An unknown track gives an empty list, and the lookup does not add an entry for it.
    return found != clipNames.end() ? found->second : std::vector<juce::String> {};
}

bool RecordingDocController::onIsAnalysisInProgress (juce::String)
{
    // Reports every track as idle, so the model finds no running analysis to wait for.
    return false;
}
} // namespace lyrax::test
