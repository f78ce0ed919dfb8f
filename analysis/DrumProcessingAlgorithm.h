#pragma once

#include "analysis/DrumModel.h"
#include "analysis/DrumModelResource.h"
#include "analysis/DrumTranscription.h"
#include "analysis/LyraxProcessingAlgorithm.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

/** The drum transcriber: reads a range of a clip's audio through the task, mixes it to
    mono, resamples it to 44100 Hz, gates and normalises it, runs the drum network once
    over the whole range and decodes the activations into drum notes.

    Made by LyraxProcessingAlgorithmFactory on the message thread; LoadModel and
    ComputeMidi run on the task's thread, CancelProcessing on any thread.
*/
class DrumProcessingAlgorithm : public LyraxProcessingAlgorithm
{
public:
    static constexpr juce::int64 kLargestRange = (juce::int64 (1) << 28) - 1; ///< samples
    static constexpr size_t kShortestSignal = 2049;                           ///< mono samples at 44100 Hz

    /** `modelFile` (may be empty) is used instead of `embeddedModel` when its SHA-256
        digest is the embedded model's expected one. `sensitivity` is clamped to [0, 1];
        `classThresholds` (model row order) are kept only when every one lies in the valid
        range (DrumTranscription::areValidClassThresholds), otherwise the defaults are used. Throws Ort::Exception when ONNX
        Runtime cannot make the options. */
    DrumProcessingAlgorithm (const juce::File& modelFile, float sensitivity, std::array<float, DrumTranscription::kNumClasses> classThresholds,
                             DrumModelResource embeddedModel);

    /** "derod" */
    const std::string& getName() const override;

    /** "com.zodivodoruri.lyrax.algorithm.derod" */
    const std::string& getIdentifier() const override;

    /** Loads the model for "derod" (any letter case): the model file when it exists and
        its digest matches, otherwise the embedded model; each must pass the contract
        check. Logs every failure; false when no model is ready. */
    bool LoadModel (std::string algorithmName) override;

    /** Once a model is loaded, sets the terminate flag of the run options: a running or
        later inference of this object fails. Before that, does nothing. */
    void CancelProcessing() override;

    /** See LyraxProcessingAlgorithm. `profile` and `flag` are not used. Returns an empty
        pointer, without progress reports, for unusable arguments or when no model is
        loaded; after the start report every normal return makes the completion report.
        Throws std::length_error when the padded signal would exceed the addressable
        sample count, and lets std::bad_alloc through. */
    std::shared_ptr<AAudioToPitch::OutputResults> ComputeMidi (LyraxAnalysisCallbacks* callbacks,
                                                               juce::int64 startSample,
                                                               juce::int64 numSamples,
                                                               double sampleRate,
                                                               unsigned int numChannels,
                                                               const InstrumentProfile* profile,
                                                               bool flag) override;

    /** The steps before the network, on the task's thread: checks the range's length,
        sample rate and channel count (LyraxAlgoHelpers::checkAudioFormat) and the length
        it will have at 44100 Hz, logging why it refuses one; reads the range mixed to
        mono, resamples it and reports 0.1 and 0.2; then gates and normalises it. False,
        with `signal` unusable, when the range is refused, a read fails or the signal is
        shorter than kShortestSignal. */
    static bool prepareSignal (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample, juce::int64 numSamples,
                               double sampleRate, unsigned int numChannels, std::vector<float>& signal);

private:
    std::shared_ptr<AAudioToPitch::OutputResults> transcribe (LyraxAnalysisCallbacks& callbacks,
                                                              juce::int64 startSample,
                                                              juce::int64 numSamples,
                                                              double sampleRate,
                                                              unsigned int numChannels);
    bool loadModelFile();
    bool loadEmbeddedModel();
    bool acceptSession (std::shared_ptr<Ort::Session> session);

    DrumModel drumModel;
    juce::File modelFile;
    const void* embeddedModelData;
    size_t embeddedModelSize;
    std::string expectedModelDigest;
    float sensitivity;
    std::array<float, DrumTranscription::kNumClasses> classThresholds;
    std::atomic<bool> modelLoaded { false };
};
