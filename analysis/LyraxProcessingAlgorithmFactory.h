#pragma once

#include "analysis/DrumTranscription.h"
#include "analysis/LyraxProcessingAlgorithm.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <string>

/** Makes the analysis algorithm of a task. Called on the message thread. */
class LyraxProcessingAlgorithmFactory
{
public:
    /** Makes the drum transcriber, whatever `identifier` says (it is the only algorithm),
        with the model embedded in the plug-in. `modelFile` (empty for none) replaces the
        embedded model when its digest is the expected one; `sensitivity` is clamped to
        [0, 1]; `classThresholds` are used only when every one lies in the valid range
        (DrumTranscription::areValidClassThresholds).
        Never throws an ONNX Runtime error: when the library cannot make the algorithm's
        options, logs why and returns an empty pointer. */
    static std::unique_ptr<LyraxProcessingAlgorithm> Create (const std::string& identifier,
                                                             const juce::File& modelFile,
                                                             float sensitivity,
                                                             std::array<float, DrumTranscription::kNumClasses> classThresholds);
};
