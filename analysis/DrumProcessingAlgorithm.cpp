/*
 * Turns a range of clip audio into drum notes with a network session that LoadModel must have put
 * in place first. ComputeMidi checks its arguments and wraps transcribe in the start and
 * completion reports; transcribe has prepareSignal fill one sample vector, pads that vector, runs
 * the network over it and decodes the result. The atomic modelLoaded links the threads: LoadModel
 * writes it, ComputeMidi refuses to work without it, and CancelProcessing uses it to decide
 * whether to raise the terminate flag.
 */
#include "analysis/DrumProcessingAlgorithm.h"

#include "analysis/DrumDecoder.h"
#include "analysis/DrumSignalConditioning.h"
#include "analysis/LyraxAlgoHelpers.h"
#include "analysis/ONNX_Support.h"
#include "analysis/SimpleSpeexResampler.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace
{
// prepareSignal reports the first two and transcribe the last. Nothing is reported between 0.2 and
// 0.9, because the network runs as a single call in between.
constexpr float kProgressRead = 0.1f;
constexpr float kProgressResampled = 0.2f;
constexpr float kProgressDecoded = 0.9f;

void log (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

std::array<float, DrumTranscription::kNumClasses> usableClassThresholds (const std::array<float, DrumTranscription::kNumClasses>& thresholds)
{
    // A NaN fails both range comparisons, so one such entry, like one out-of-range entry, swaps
    // the whole set for the defaults.
    return DrumTranscription::areValidClassThresholds (thresholds) ? thresholds : DrumTranscription::kDefaultClassThresholds;
}

// Rounds up to whole hops, as runInference takes multiples of 512: 512 stays 512, 513 becomes 1024
// and 0 stays 0.
size_t paddedLength (size_t numSamples)
{
    constexpr auto hop = static_cast<size_t> (DrumModel::kHopSize);

    // The subtraction is done on the constant side, so the sum numSamples + 511 below cannot wrap
    // around.
    if (numSamples > static_cast<size_t> (std::numeric_limits<juce::int64>::max()) - (hop - 1))
        throw std::length_error ("Drum inference padding exceeds the addressable sample count");

    return (numSamples + hop - 1) / hop * hop;
}
} // namespace

DrumProcessingAlgorithm::DrumProcessingAlgorithm (const juce::File& file, float sensitivityToUse,
                                                  std::array<float, DrumTranscription::kNumClasses> thresholds, DrumModelResource embeddedModel)
    : modelFile (file),
      embeddedModelData (embeddedModel.data),
      embeddedModelSize (embeddedModel.size),
      expectedModelDigest (std::move (embeddedModel.expectedDigest)),
      sensitivity (juce::jlimit (0.0f, 1.0f, sensitivityToUse)),
      classThresholds (usableClassThresholds (thresholds))
{
}

const std::string& DrumProcessingAlgorithm::getName() const
{
    static const std::string name ("derod");
    return name;
}

const std::string& DrumProcessingAlgorithm::getIdentifier() const
{
    static const std::string identifier ("com.zodivodoruri.lyrax.algorithm.derod");
    return identifier;
}

//==============================================================================
bool DrumProcessingAlgorithm::LoadModel (std::string algorithmName)
{
    // A refused name returns before modelLoaded is touched, so a model loaded earlier stays
    // usable.
    if (! juce::String (algorithmName).equalsIgnoreCase (juce::String (getName())))
    {
        log ("DrumProcessingAlgorithm cannot load algorithm: " + juce::String (algorithmName));
        return false;
    }

    // Cleared before the attempts, so a failed reload cannot leave the object claiming the
    // previous model.
    modelLoaded = false;

    if (modelFile.getFullPathName().isNotEmpty())
        modelLoaded = loadModelFile();

    // Reached after each kind of file failure: missing, wrong digest, rejected by ONNX Runtime or
    // breaking the contract.
    if (! modelLoaded && embeddedModelData != nullptr && embeddedModelSize != 0)
        modelLoaded = loadEmbeddedModel();

    if (! modelLoaded)
        log ("No valid external or embedded drum ONNX model was available");

    return modelLoaded;
}

bool DrumProcessingAlgorithm::loadModelFile()
{
    if (! modelFile.existsAsFile())
    {
        log ("Drum ONNX model not found: " + modelFile.getFullPathName());
        return false;
    }

    // A file that cannot be opened digests as 32 zero bytes, which never matches.
    const auto digest = juce::SHA256 (modelFile).toHexString();

    if (! digest.equalsIgnoreCase (juce::String (expectedModelDigest)))
    {
        log ("Drum ONNX model hash does not match the decoder contract: " + digest);
        return false;
    }

    try
    {
        return acceptSession (std::make_shared<Ort::Session> (ONNXSupport::GetOrtEnv(),
                                                              modelFile.getFullPathName().toRawUTF8(),
                                                              drumModel.sessionOptions));
    }
    catch (const std::exception& e)
    {
        log ("Failed loading drum ONNX model: " + juce::String (e.what()));
        // When the Ort::Session constructor throws, acceptSession is not entered and drumModel
        // could still hold the session of an earlier load, so it is dropped here.
        drumModel.ortSession.reset();
        return false;
    }
}

bool DrumProcessingAlgorithm::loadEmbeddedModel()
{
    try
    {
        return acceptSession (std::make_shared<Ort::Session> (ONNXSupport::GetOrtEnv(), embeddedModelData,
                                                              embeddedModelSize, drumModel.sessionOptions));
    }
    catch (const std::exception& e)
    {
        log ("Failed loading embedded drum ONNX model: " + juce::String (e.what()));
        drumModel.ortSession.reset();
        return false;
    }
}

bool DrumProcessingAlgorithm::acceptSession (std::shared_ptr<Ort::Session> session)
{
    // Stored before the check, because validateModelContract inspects drumModel.ortSession and
    // takes no argument.
    drumModel.ortSession = std::move (session);

    if (drumModel.validateModelContract())
        return true;

    drumModel.ortSession.reset();
    return false;
}

void DrumProcessingAlgorithm::CancelProcessing()
{
    if (! modelLoaded)
        return;

    // Handled here so that a library error does not travel into the thread that asked for the
    // cancel.
    try
    {
        drumModel.runOptions.SetTerminate();
    }
    catch (const Ort::Exception& e)
    {
        log ("Cancelling the drum ONNX inference failed: " + juce::String (e.what()));
    }
}

//==============================================================================
std::shared_ptr<AAudioToPitch::OutputResults> DrumProcessingAlgorithm::ComputeMidi (LyraxAnalysisCallbacks* callbacks,
                                                                                    juce::int64 startSample,
                                                                                    juce::int64 numSamples,
                                                                                    double sampleRate,
                                                                                    unsigned int numChannels,
                                                                                    const InstrumentProfile*,
                                                                                    bool)
{
    // The rate test is a negated comparison so that a NaN is refused too. These refusals come
    // before the start report, so they leave no report without its counterpart.
    if (callbacks == nullptr || numSamples <= 0 || startSample < 0 || numChannels == 0 || ! modelLoaded
        || ! (sampleRate > 0.0))
        return {};

    callbacks->notifyAnalysisProgressStarted();
    auto results = transcribe (*callbacks, startSample, numSamples, sampleRate, numChannels);
    callbacks->notifyAnalysisProgressCompleted();
    return results;
}

bool DrumProcessingAlgorithm::prepareSignal (LyraxAnalysisCallbacks& callbacks, juce::int64 startSample,
                                             juce::int64 numSamples, double sampleRate, unsigned int numChannels,
                                             std::vector<float>& signal)
{
    // Limits the range to 268435455 samples, about 101 minutes at 44100 Hz, before the signal is
    // allocated.
    if (numSamples > kLargestRange)
    {
        log ("Drum analysis skipped: audio is too long (" + juce::String (numSamples) + " samples)");
        return false;
    }

    if (const auto checked = LyraxAlgoHelpers::checkAudioFormat (sampleRate, numChannels); checked.failed())
    {
        log ("Drum analysis skipped: " + checked.getErrorMessage());
        return false;
    }

    const bool needsResampling = sampleRate != DrumModel::kSampleRate;
    const auto rangeLength = static_cast<size_t> (numSamples);
    std::unique_ptr<SimpleSpeexResampler> resampler;

    if (needsResampling)
    {
        // The same guard for the length the model will see: a low rate multiplies it.
        resampler = std::make_unique<SimpleSpeexResampler> (sampleRate, DrumModel::kSampleRate);

        // 150 million samples at 22050 Hz pass the first guard, yet become about 300 million at
        // 44100 Hz and are refused here.
        if (const auto resampledLength = resampler->getOutputLength (rangeLength);
            resampledLength > static_cast<size_t> (kLargestRange))
        {
            log ("Drum analysis skipped: audio is too long (" + juce::String ((juce::int64) resampledLength)
                 + " samples at 44100 Hz)");
            return false;
        }
    }

    // The signal is made at its final length with room for the model's padding, so that
    // neither the mix at the source rate nor a second copy is ever held: the resampler
    // takes the mix chunk by chunk as it is read.
    const auto gain = 1.0f / static_cast<float> (numChannels);
    const auto signalLength = resampler != nullptr ? resampler->getOutputLength (rangeLength) : rangeLength;
    signal.clear();
    signal.reserve (paddedLength (signalLength));
    // The new samples start as zeros, so a tail the resampler leaves unwritten is silence.
    signal.resize (signalLength);

    if (resampler != nullptr)
    {
        // Write position in signal, carried across chunks: each call continues where the last one
        // ended and is told only the room that is left.
        size_t written = 0;
        const auto resample = [&] (const float* chunk, int count) {
            written += resampler->processNext (chunk, static_cast<size_t> (count), signal.data() + written,
                                               signal.size() - written);
        };

        // A count other than numSamples means the range was not read in full, and a partly filled
        // signal is given up instead of being transcribed.
        if (LyraxAlgoHelpers::readMixedToMonoChunks (callbacks, startSample, numSamples, numChannels, gain, resample)
            != numSamples)
            return false;
    }
    else if (LyraxAlgoHelpers::readMixedToMono (callbacks, startSample, numSamples, numChannels, gain, signal.data())
             != numSamples)
    {
        return false;
    }

    callbacks.notifyAnalysisProgressUpdated (kProgressRead);
    callbacks.notifyAnalysisProgressUpdated (kProgressResampled);

    // Counted after resampling: 2049 samples are about 46 ms at 44100 Hz, whatever the source rate
    // was.
    if (signal.size() < kShortestSignal)
        return false;

    // The gate has to come first: windows it has zeroed fall below the silence limit of the
    // loudness measurement, so noise between hits does not weigh on the gain.
    DrumSignalConditioning::applyGate (signal.data(), signal.size());
    DrumSignalConditioning::normaliseLoudness (signal.data(), signal.size());
    return true;
}

std::shared_ptr<AAudioToPitch::OutputResults> DrumProcessingAlgorithm::transcribe (LyraxAnalysisCallbacks& callbacks,
                                                                                   juce::int64 startSample,
                                                                                   juce::int64 numSamples,
                                                                                   double sampleRate,
                                                                                   unsigned int numChannels)
{
    std::vector<float> signal;

    if (! prepareSignal (callbacks, startSample, numSamples, sampleRate, numChannels, signal))
        return {};

    auto results = std::make_shared<AAudioToPitch::OutputResults>();
    // Taken before padding, so the decoder gets the real length: 44100 samples are 1.0 s, although
    // the network is given 44544, which is 87 frames.
    const auto clipLengthSecs = static_cast<double> (signal.size()) / DrumModel::kSampleRate;
    signal.resize (paddedLength (signal.size()), 0.0f);

    if (! drumModel.runInference (signal, results->activations))
        return {};

    DrumDecoder decoder (sensitivity, classThresholds, clipLengthSecs);
    decoder.SetActivations (results->activations);
    results->notes = decoder.ConvertToNoteEvents();
    results->hiddenNotes = std::make_shared<NoteEventList>();
    // This and classThresholdsUsed record the values in force after the constructor's clamping and
    // fallback, which can differ from those passed in.
    results->noteThreshold = sensitivity;
    results->isDrumResult = true;
    results->reservedCount = 1;
    results->classThresholdsUsed = classThresholds;
    results->clipLengthSecs = clipLengthSecs;

    callbacks.notifyAnalysisProgressUpdated (kProgressDecoded);
    return results;
}
