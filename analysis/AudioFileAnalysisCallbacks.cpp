/*
 * Forwards each progress notice to one function and serves sample requests from the audio file, so
 * that reading and analysing share a single progress value from 0 to 1.
 */
#include "analysis/AudioFileAnalysisCallbacks.h"

#include <limits>

namespace
{
constexpr float readingShare = 0.1f; // the algorithm reports 0.1 once everything is read
}

AudioFileAnalysisCallbacks::AudioFileAnalysisCallbacks (const AudioFileInput& inputToUse,
                                                        std::function<void (float)> progressFunction)
    : input (inputToUse),
      onProgress (std::move (progressFunction))
{
}

void AudioFileAnalysisCallbacks::notifyAnalysisProgressStarted()
{
    onProgress (0.0f);
}

void AudioFileAnalysisCallbacks::notifyAnalysisProgressUpdated (float fraction)
{
    onProgress (fraction);
}

void AudioFileAnalysisCallbacks::notifyAnalysisProgressCompleted()
{
    onProgress (1.0f);
}

bool AudioFileAnalysisCallbacks::readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers)
{
    // The input takes its frame count as an int, so a larger request is refused before the cast
    // could cut it short.
    if (startSample < 0 || numSamples < 0 || numSamples > std::numeric_limits<int>::max())
        return false;

    const auto ok = input.read (startSample, static_cast<int> (numSamples), reinterpret_cast<float* const*> (channelBuffers));

    // Reading 441000 of 882000 frames from the start reports 0.1 * 0.5 = 0.05. The division needs
    // a length above zero, which AudioFileInput::open ensures.
    if (ok)
        onProgress (readingShare * static_cast<float> (startSample + numSamples) / static_cast<float> (input.getLengthInSamples()));

    return ok;
}

bool AudioFileAnalysisCallbacks::shouldCancel() const
{
    return false;
}
