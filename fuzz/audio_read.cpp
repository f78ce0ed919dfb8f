// An audio file as the analysis reads it: opened with every format the transcriber reads,
// its length bounded by what it holds, then read in chunks, mixed to mono, resampled to
// the model's rate, gated and normalised (everything before the network).

#include "analysis/AudioFileAnalysisCallbacks.h"
#include "analysis/AudioFileInput.h"
#include "analysis/DrumProcessingAlgorithm.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    lyrax::fuzz::initialiseOnce();

    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    juce::String error;
    const auto input = AudioFileInput::open (
        formats, [data, size] { return std::make_unique<juce::MemoryInputStream> (data, size, false); }, error);

    if (input == nullptr)
        return 0;

    AudioFileAnalysisCallbacks callbacks (*input, [] (float) {});
    std::vector<float> signal;
    DrumProcessingAlgorithm::prepareSignal (callbacks, 0, input->getLengthInSamples(), input->getSampleRate(),
                                            input->getNumChannels(), signal);
    return 0;
}
