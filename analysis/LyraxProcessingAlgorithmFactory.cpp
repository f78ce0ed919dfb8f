#include "analysis/LyraxProcessingAlgorithmFactory.h"

#include "analysis/DrumProcessingAlgorithm.h"

std::unique_ptr<LyraxProcessingAlgorithm> LyraxProcessingAlgorithmFactory::Create (const std::string& /*identifier*/,
                                                                                   const juce::File& modelFile,
                                                                                   float sensitivity,
                                                                                   std::array<float, DrumTranscription::kNumClasses> classThresholds)
{
    try
    {
        return std::make_unique<DrumProcessingAlgorithm> (modelFile, sensitivity, classThresholds,
                                                          DrumModelResource::embedded());
    }
    catch (const Ort::Exception& e)
    {
        juce::Logger::writeToLog ("Failed creating the drum analysis algorithm: " + juce::String (e.what()));
        return {};
    }
}
