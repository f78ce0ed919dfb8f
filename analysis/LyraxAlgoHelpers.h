#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** Reading an analysis task's audio as one mono signal, in chunks. Called on the task's
    thread. */
namespace LyraxAlgoHelpers
{
/** Frames asked of the task per readAudioSamples call. */
constexpr int kReadChunkFrames = 8192;

/** The sample rates the analysis reads, in Hz: from telephone audio, whose band still
    holds every drum's attack, to the highest rate recorders and hosts offer. Below,
    resampling to the model's rate would multiply a file's length many times over. */
constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 384000.0;

/** The most channels the analysis mixes: third-order ambisonics, the largest surround
    layouts and multitrack recorders stay within it; a header that declares more is
    damaged, and reading it would cost a buffer per channel. */
constexpr unsigned int kMostChannels = 64;

/** Whether audio of this rate and channel count can be analysed; the failure is the
    end of a sentence, such as "its sample rate of 1 Hz is outside the 8000 to 384000 Hz
    that the analysis reads." */
juce::Result checkAudioFormat (double sampleRate, unsigned int numChannels);

/** Reads `numSamples` samples of `numChannels` channels from `startSample` in chunks of
    kReadChunkFrames into `mono` (at least `numSamples` long): each sample is the sum of
    the channels times `channelGain`, in single precision. Without channels the reads are
    made without buffers and the samples are 0; with more than kMostChannels nothing is
    read. Stops at the first failed read and returns the number of samples written. */
juce::int64 readMixedToMono (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample, juce::int64 numSamples,
                             unsigned int numChannels, float channelGain, float* mono);

/** Reads like readMixedToMono, but hands each mixed chunk of at most kReadChunkFrames
    samples to `consume` as it is read, so that the whole mono signal never has to be
    held. Returns the number of samples handed over. */
juce::int64 readMixedToMonoChunks (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample, juce::int64 numSamples,
                                   unsigned int numChannels, float channelGain,
                                   const std::function<void (const float* chunk, int count)>& consume);

/** Fills `mono` with `numSamples` samples from `startSample`, each the sum of the
    channels (not their average). A failed read leaves silence from where it stopped to
    the end. `sampleRate` has no effect on the result. */
void getAndConvertAudioToMono (LyraxAnalysisCallbacks* callbacks, juce::int64 startSample, juce::int64 numSamples,
                               double sampleRate, unsigned int numChannels, std::vector<float>& mono);
} // namespace LyraxAlgoHelpers
