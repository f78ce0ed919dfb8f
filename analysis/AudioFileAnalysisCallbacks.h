#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** The analysis callbacks over one audio file: the algorithm reads the file's samples
    through it and its progress goes to a function. Used on one thread. */
class AudioFileAnalysisCallbacks : public LyraxAnalysisCallbacks
{
public:
    /** `onProgress` receives the overall fraction done, 0 to 1; reading the audio counts
        as the first tenth. The reader must outlive the callbacks. */
    AudioFileAnalysisCallbacks (juce::AudioFormatReader& reader, std::function<void (float)> onProgress);

    void notifyAnalysisProgressStarted() override;
    void notifyAnalysisProgressUpdated (float fraction) override;
    void notifyAnalysisProgressCompleted() override;
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;
    bool shouldCancel() const override;

private:
    juce::AudioFormatReader& reader;
    std::function<void (float)> onProgress;
};
