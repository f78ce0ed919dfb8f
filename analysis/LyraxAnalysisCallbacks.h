#pragma once

#include <juce_core/juce_core.h>

/** What an analysis task offers the algorithm it runs: progress reports, the audio of the
    task's current source, and whether the task was asked to stop.

    Implemented by the audio-to-MIDI and spectrogram tasks; every operation is called on
    the task's own thread.
*/
class LyraxAnalysisCallbacks
{
public:
    virtual ~LyraxAnalysisCallbacks() = default;

    /** Progress reports; an implementation may ignore them. `fraction` runs from 0 to 1. */
    virtual void notifyAnalysisProgressStarted() = 0;
    virtual void notifyAnalysisProgressUpdated (float fraction) = 0;
    virtual void notifyAnalysisProgressCompleted() = 0;

    /** Fills `numSamples` samples of every channel, starting at `startSample` of the
        task's current audio source, into `channelBuffers`: one float buffer per channel,
        as many as the channel count the algorithm was given, each at least `numSamples`
        long. Returns false when the audio cannot be read or the task was cancelled. */
    virtual bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) = 0;

    /** Whether the task was asked to stop. */
    virtual bool shouldCancel() const = 0;
};
