#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Reading an analysis task's audio as one mono signal, in chunks. Called on the task's
    thread. */
namespace LyraxAlgoHelpers
{
/** Frames asked of the task per readAudioSamples call. */
constexpr int kReadChunkFrames = 8192;

/** Reads `numSamples` samples of `numChannels` channels from `startSample` in chunks of
    kReadChunkFrames into `mono` (at least `numSamples` long): each sample is the sum of
    the channels times `channelGain`, in single precision. Without channels the reads are
    made without buffers and the samples are 0. Stops at the first failed read and
    returns the number of samples written. */
juce::int64 readMixedToMono (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample, juce::int64 numSamples,
                             unsigned int numChannels, float channelGain, float* mono);

/** Fills `mono` with `numSamples` samples from `startSample`, each the sum of the
    channels (not their average). A failed read leaves silence from where it stopped to
    the end. `sampleRate` has no effect on the result. */
void getAndConvertAudioToMono (LyraxAnalysisCallbacks* callbacks, juce::int64 startSample, juce::int64 numSamples,
                               double sampleRate, unsigned int numChannels, std::vector<float>& mono);
} // namespace LyraxAlgoHelpers
