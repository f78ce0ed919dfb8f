/*
 * Runs an analysis algorithm over a list of whole audio sources on a launched thread and collects
 * its results. refreshAudioProcessData fills the list before startAnalysis launches run(), which
 * publishes each source as currentSource and calls ComputeMidi with the task as its callbacks.
 * Reads and progress reports from the algorithm find their source through that field. Cancelling
 * sets a flag that run() and waiting reads check, then waits for the thread before shared state is
 * cleared.
 */
#include "ara/AudioToMidiTask.h"

#include "platform/arakit/AudioModification.h"
#include "platform/arakit/DocumentController.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"
#include "playback/LyraxAraAudioSource.h"

#include <onnxruntime_cxx_api.h>

#include <algorithm>

namespace
{
void logOnnxRuntimeVersionOnce()
{
    static std::once_flag logged;
    std::call_once (logged, [] {
        juce::Logger::writeToLog ("ONNX Runtime version: " + juce::String (OrtGetApiBase()->GetVersionString()));
    });
}

AudioToMidiTask::audioProcessData wholeSource (LyraxAraAudioSource& source)
{
    AudioToMidiTask::audioProcessData range;
    range.audioSource = &source;
    // Negative counts become 0; a negative channel count would otherwise wrap to a huge unsigned
    // value.
    range.endSample = std::max<juce::int64> (source.getSampleCount(), 0);
    range.sampleRate = source.getSampleRate();
    range.channelCount = static_cast<unsigned int> (std::max (source.getChannelCount(), 0));
    return range;
}

// Every audio source of the document is made by the document controller as ours.
LyraxAraAudioSource& sourceOf (const arakit::PlaybackRegion& region)
{
    return static_cast<LyraxAraAudioSource&> (region.getAudioModification().getAudioSource());
}

// Rethrows the stored exception to recover its type, so it needs a non-null pointer.
juce::String describe (const std::exception_ptr& failure)
{
    try
    {
        std::rethrow_exception (failure);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "an exception of unknown type";
    }
}
} // namespace

AudioToMidiTask::AudioToMidiTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region,
                                  std::string name, std::optional<InstrumentProfile> profile, bool flag,
                                  const juce::File& modelFile, float sensitivity, std::array<float, 9> classThresholds,
                                  const AlgorithmMaker& makeAlgorithm)
    : regionSequence (sequence),
      playbackRegion (region),
      algorithmName (std::move (name)),
      instrumentProfile (std::move (profile)),
      computeMidiFlag (flag)
{
    logOnnxRuntimeVersionOnce();

    // A failure is kept as text instead of leaving the constructor, so the task still exists and
    // run() meets a null algorithm.
    try
    {
        if (makeAlgorithm)
            algorithm = makeAlgorithm (algorithmName, modelFile, sensitivity, classThresholds);
    }
    catch (...)
    {
        algorithmFailure = describe (std::current_exception());
    }
}

AudioToMidiTask::~AudioToMidiTask()
{
    // The thread works on this object through the captured pointer, so it must end before the
    // members are destroyed.
    cancelSynchronously();
}

void AudioToMidiTask::refreshAudioProcessData()
{
    // For a track, usesAudioSource tests against the ranges added so far: regions playing A, B, A
    // give the ranges A, B.
    audioRanges.clear();

    if (playbackRegion != nullptr)
    {
        audioRanges.push_back (wholeSource (sourceOf (*playbackRegion)));
        return;
    }

    // One range per source: the harvest gives every clip of the track that plays a source
    // its results, so a second range of the same source would only analyse and store the
    // same audio again (for n clips of one source, n analyses and n * n stores).
    if (regionSequence != nullptr)
        for (auto* region : regionSequence->getPlaybackRegions())
            if (! usesAudioSource (&sourceOf (*region)))
                audioRanges.push_back (wholeSource (sourceOf (*region)));
}

void AudioToMidiTask::startAnalysis (const lyrax::ara::TaskLauncher& launcher)
{
    // Prepared before the launch, because run() may append from its own thread as soon as the
    // launcher is called.
    results.clear();
    results.reserve (audioRanges.size());
    future = launcher ([this] { run(); });
}

bool AudioToMidiTask::hasFinished() const
{
    // Waiting on a future without shared state is undefined, hence valid() first. The zero timeout
    // only polls; a deferred future would never count as ready.
    return future.valid() && future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

bool AudioToMidiTask::usesAudioSource (const arakit::AudioSource* source) const
{
    return std::any_of (audioRanges.begin(), audioRanges.end(),
                        [source] (const audioProcessData& range) { return range.audioSource == source; });
}

//==============================================================================
void AudioToMidiTask::run()
{
    try
    {
        if (algorithm == nullptr || ! algorithm->LoadModel (algorithmName))
        {
            // One empty entry per range keeps results matched to audioRanges by index. If loading
            // throws instead, results stays empty.
            results.assign (audioRanges.size(), nullptr);
            return;
        }
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Loading the analysis model failed: " + describe (std::current_exception()));
        return;
    }

    for (const auto& range : audioRanges)
    {
        // Stopping here keeps the results of earlier ranges, so results can be shorter than
        // audioRanges until cancelSynchronously clears it.
        if (cancelRequested.load())
            return;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            currentSource = range.audioSource;
        }

        std::shared_ptr<AAudioToPitch::OutputResults> rangeResults;
        try
        {
            rangeResults = algorithm->ComputeMidi (this, range.startSample, range.endSample - range.startSample,
                                                   range.sampleRate, range.channelCount,
                                                   instrumentProfile.has_value() ? &*instrumentProfile : nullptr,
                                                   computeMidiFlag);
        }
        catch (...)
        {
            // The algorithm left the host's progress open and produced nothing for this
            // range; what earlier ranges produced stands.
            juce::Logger::writeToLog ("Audio-to-MIDI analysis failed: " + describe (std::current_exception()));
            // Must come before currentSource is cleared, since reportProgress does nothing without
            // a source, and before the lock is taken, since reportProgress locks the same
            // non-recursive mutex.
            notifyAnalysisProgressCompleted();
            const std::lock_guard<std::mutex> lock (mutex);
            currentSource = nullptr;
            return;
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            currentSource = nullptr;
        }

        // A cancelled ComputeMidi may return an incomplete result, so it is dropped rather than
        // stored.
        if (cancelRequested.load())
            return;

        results.push_back (std::move (rangeResults));
    }
}

bool AudioToMidiTask::readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers)
{
    LyraxAraAudioSource* source = nullptr;
    {
        std::unique_lock<std::mutex> lock (mutex);

        // Paused comes before the reader: while its source is paused, the message thread
        // may be replacing the reader, which must not be looked at then.
        condition.wait (lock, [this] {
            // Cancellation is tested first so that it ends the wait whatever state the source is
            // in. A change that makes this condition true must be followed by a notification, or
            // the read may sleep on.
            return cancelRequested.load()
                   || (currentSource != nullptr && pausedSources.count (currentSource) == 0
                       && currentSource->isReadyForTranscription());
        });

        if (cancelRequested.load())
            return false;

        source = currentSource;
        // Set under the same lock as the pause test. A thread that adds to pausedSources under the
        // mutex therefore either stops this read beforehand or sees it here as still under way.
        sourceBeingRead = source;
    }

    // Unlocked, so a slow host read does not block pausing or cancelling; sourceBeingRead marks
    // the reader as in use meanwhile.
    const bool read = source->analysisReader->readAudioSamples (startSample, numSamples, channelBuffers);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        sourceBeingRead = nullptr;
    }
    // Wakes a thread waiting on the condition for sourceBeingRead to become null.
    condition.notify_all();
    return read;
}

void AudioToMidiTask::cancelSynchronously()
{
    bool wasCancelled = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The flag is atomic but still set under the mutex: otherwise it could change between a
        // reader's test and its going to sleep, and the notification below would be lost. The old
        // value tells the first call from later ones.
        wasCancelled = cancelRequested.exchange (true);
    }
    condition.notify_all();

    if (! wasCancelled && algorithm != nullptr)
        algorithm->CancelProcessing();

    // A task that was never started has no valid future. wait() rather than get() leaves the
    // future valid, so wasStarted() stays true, and does not rethrow an exception from the body.
    if (future.valid())
        future.wait();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        currentSource = nullptr;
        sourceBeingRead = nullptr;
        pausedSources.clear();
    }

    // Only after the wait, because run() appends to results without a lock.
    results.clear();
}

//==============================================================================
void AudioToMidiTask::reportProgress (const std::function<void (LyraxAraAudioSource&)>& report)
{
    // The pointer is copied under the lock and used after its release, so the host is never called
    // with the mutex held. Without a current source the report is dropped.
    LyraxAraAudioSource* source = nullptr;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        source = currentSource;
    }

    if (source != nullptr)
        report (*source);
}

void AudioToMidiTask::notifyAnalysisProgressStarted()
{
    reportProgress ([] (LyraxAraAudioSource& source) { source.getDocumentController().notifyAudioSourceAnalysisProgressStarted (&source); });
}

void AudioToMidiTask::notifyAnalysisProgressUpdated (float fraction)
{
    reportProgress ([fraction] (LyraxAraAudioSource& source) {
        source.getDocumentController().notifyAudioSourceAnalysisProgressUpdated (&source, fraction);
    });
}

void AudioToMidiTask::notifyAnalysisProgressCompleted()
{
    reportProgress ([] (LyraxAraAudioSource& source) { source.getDocumentController().notifyAudioSourceAnalysisProgressCompleted (&source); });
}
