#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace lyrax::test
{
/** A task's side of an analysis, over audio held in memory: one vector per channel.
    Records every call; a read can be made to fail, and a hook runs at each progress
    update (on the analysis thread). */
class FakeAnalysisCallbacks : public LyraxAnalysisCallbacks
{
public:
    struct Read
    {
        juce::int64 start, count;
    };

    explicit FakeAnalysisCallbacks (std::vector<std::vector<float>> channels);

    /** Silence of `numChannels` channels of `numSamples` samples. */
    static FakeAnalysisCallbacks silence (unsigned int numChannels, size_t numSamples);

    void notifyAnalysisProgressStarted() override;
    void notifyAnalysisProgressUpdated (float fraction) override;
    void notifyAnalysisProgressCompleted() override;
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;
    bool shouldCancel() const override;

    std::vector<std::vector<float>> channels;

    /** The read with this index (0 for the first) fails, and every read after it. */
    int failingRead = -1;

    /** Runs at each progress update, with its fraction. */
    std::function<void (float)> onProgress;

    // What was called, in order.
    int started = 0, completed = 0;
    std::vector<float> progress;
    std::vector<Read> reads;
};
} // namespace lyrax::test
