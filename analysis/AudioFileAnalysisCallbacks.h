#pragma once

#include "analysis/AudioFileInput.h"
#include "analysis/LyraxAnalysisCallbacks.h"

#include <functional>

/** The analysis callbacks over one audio file: the algorithm reads the file's samples
    through it and its progress goes to a function. Used on one thread. */
class AudioFileAnalysisCallbacks : public LyraxAnalysisCallbacks
{
public:
    /** `onProgress` receives the overall fraction done, 0 to 1; reading the audio counts
        as the first tenth. The input must outlive the callbacks. */
    AudioFileAnalysisCallbacks (const AudioFileInput& input, std::function<void (float)> onProgress);

    void notifyAnalysisProgressStarted() override;
    void notifyAnalysisProgressUpdated (float fraction) override;
    void notifyAnalysisProgressCompleted() override;
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;
    bool shouldCancel() const override;

private:
    const AudioFileInput& input;
    std::function<void (float)> onProgress;
};
