#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"
#include "model/core/AAudioToPitch.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

struct InstrumentProfile;

/** An audio-to-MIDI analysis algorithm, made by LyraxProcessingAlgorithmFactory.

    One instance belongs to one analysis task. The task calls LoadModel and then
    ComputeMidi once per audio range on its own thread; CancelProcessing may come from
    any thread (the message thread, when the task is cancelled).
*/
class LyraxProcessingAlgorithm
{
public:
    virtual ~LyraxProcessingAlgorithm() = default;

    /** The algorithm name that tracks store. */
    virtual const std::string& getName() const = 0;

    /** A reverse-domain identifier of the algorithm. */
    virtual const std::string& getIdentifier() const = 0;

    /** Loads the model of the named algorithm; true when a model is ready. Task thread. */
    virtual bool LoadModel (std::string algorithmName) = 0;

    /** Asks a running inference to stop; later inferences of this object fail too.
        Any thread; returns at once. */
    virtual void CancelProcessing() = 0;

    /** Analyses `numSamples` samples from `startSample` of the task's audio source, which
        has `sampleRate` and `numChannels` channels, reading them through `callbacks`.
        `profile` (may be null) and `flag` are the task's instrument profile and option.
        Returns the result, or an empty pointer when there is none. Task thread. */
    virtual std::shared_ptr<AAudioToPitch::OutputResults> ComputeMidi (LyraxAnalysisCallbacks* callbacks,
                                                                       juce::int64 startSample,
                                                                       juce::int64 numSamples,
                                                                       double sampleRate,
                                                                       unsigned int numChannels,
                                                                       const InstrumentProfile* profile,
                                                                       bool flag) = 0;
};
