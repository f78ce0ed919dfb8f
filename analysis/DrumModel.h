#pragma once

#include "analysis/DrumTranscription.h"
#include "model/core/Block2d.h"

#include <onnxruntime_cxx_api.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/** The drum network as the transcription runs it: the ONNX Runtime options of one
    analysis algorithm, its loaded session, the check that a model fits the decoder,
    and one inference.

    The contract (names are case-sensitive): exactly one input, "audio", a float tensor
    of one free dimension holding mono samples at 44100 Hz; exactly two outputs, "onset"
    then "velocity", float tensors of shape [1 or free, 9, free], one row per drum class
    and one column per 512 samples.

    Owned by DrumProcessingAlgorithm. Loading, checking and running happen on the task's
    thread; runOptions' terminate flag may be set from any thread to stop a run.
*/
class DrumModel
{
public:
    using Activations = std::map<std::string, std::shared_ptr<Block2d<float>>>;

    static constexpr int kNumClasses = DrumTranscription::kNumClasses;
    static constexpr int kHopSize = 512;           ///< samples per activation frame
    static constexpr double kSampleRate = 44100.0; ///< the rate the network expects

    /** Makes the options: the terminate flag clear, initializers in the device allocator,
        no arena shrinkage after runs, extended graph optimisation. Throws Ort::Exception
        when ONNX Runtime fails (or offers no function table); nothing is kept then. */
    DrumModel();

    /** True when ortSession holds a model that fulfils the contract. Otherwise logs the
        first violation and returns false; never throws. */
    bool validateModelContract();

    /** Runs the session once over `signal` (a multiple of 512 samples, passed to the
        library without copying) and stores "onset" and "velocity" in `activations`, each
        9 rows by signal.size() / 512 columns, clamped to [0, 1]. Returns false, after
        logging, when the run fails (a cancelled run included) or an output has another
        type or shape; library errors never leave this function. */
    bool runInference (std::vector<float>& signal, Activations& activations);

    Ort::SessionOptions sessionOptions;
    Ort::RunOptions runOptions;
    std::shared_ptr<Ort::Session> ortSession;
};
