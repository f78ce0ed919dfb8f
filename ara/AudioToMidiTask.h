#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"
#include "analysis/LyraxProcessingAlgorithm.h"
#include "ara/TaskLauncher.h"
#include "model/InstrumentProfile.h"
#include "model/core/AAudioToPitch.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class LyraxAraAudioSource;

namespace arakit
{
class AudioSource;
class PlaybackRegion;
class RegionSequence;
} // namespace arakit

/** One drum-transcription job of the ARA document controller: one clip (a playback
    region) or a whole track (a region sequence with all its regions).

    It owns its analysis algorithm and runs it on a thread of its own over whole audio
    sources, read from the host through the sources' analysis readers, and keeps one
    result per audio range for the controller's harvest. It is the algorithm's
    LyraxAnalysisCallbacks: reads wait while their source may not be read (no sample
    access, paused by the controller, no reader) and give up when the task is cancelled.

    The controller makes, starts, cancels and destroys it on the message thread; the body,
    the reads, the progress reports and shouldCancel run on the task's thread. `mutex`
    guards currentSource, sourceBeingRead and pausedSources and is never held while the
    host reads or the algorithm runs. `results` belongs to the task's thread until its
    body has ended (the future is ready), then to the message thread. Destroying a task
    cancels it and waits for its thread.
*/
class AudioToMidiTask : public LyraxAnalysisCallbacks
{
public:
    /** One whole audio source to analyse: samples [startSample, endSample) with the
        rate and channel count it had when the range was computed. */
    struct audioProcessData
    {
        LyraxAraAudioSource* audioSource = nullptr;
        juce::int64 startSample = 0;
        juce::int64 endSample = 0;
        double sampleRate = 0.0;
        unsigned int channelCount = 0;
    };

    /** Makes the task's algorithm: name, model file (empty for the embedded model),
        sensitivity and the nine class thresholds. */
    using AlgorithmMaker = std::function<std::unique_ptr<LyraxProcessingAlgorithm> (
        const std::string&, const juce::File&, float, std::array<float, 9>)>;

    /** Makes the algorithm with `makeAlgorithm`; an exception from it leaves the task
        without an algorithm (see algorithmFailure). The first task of the process logs
        the ONNX Runtime version.
        @param sequence        the track; not owned
        @param region          the clip, or null for the whole track; not owned
        @param computeMidiFlag handed to ComputeMidi as its last argument */
    AudioToMidiTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region, std::string algorithmName,
                     std::optional<InstrumentProfile> profile, bool computeMidiFlag, const juce::File& modelFile,
                     float sensitivity, std::array<float, 9> classThresholds, const AlgorithmMaker& makeAlgorithm);

    /** Cancels the task and waits for its thread first. */
    ~AudioToMidiTask() override;

    /** Recomputes the audio ranges: the region's whole source for a clip task, for a
        whole-track task each source that a region of the sequence plays, once, in the
        order of the regions. */
    void refreshAudioProcessData();

    /** Starts the body through the launcher; passes on what the launcher throws, and the
        task is then as it was before. */
    void startAnalysis (const lyrax::ara::TaskLauncher& launcher);

    /** Stops the task and waits for its thread: wakes a read that waits, asks the
        algorithm to stop (once, however often this is called), waits for the body, then
        forgets the current, read and paused sources and releases the results. */
    void cancelSynchronously();

    bool wasStarted() const noexcept { return future.valid(); }

    /** Whether the body was started and has ended; never waits. */
    bool hasFinished() const;

    bool isCancelled() const noexcept { return cancelRequested.load(); }

    /** Whether one of the audio ranges reads the source. */
    bool usesAudioSource (const arakit::AudioSource* source) const;

    //==============================================================================
    // LyraxAnalysisCallbacks, on the task's thread

    /** Reported for the current source to the host; nothing between ranges. */
    void notifyAnalysisProgressStarted() override;
    void notifyAnalysisProgressUpdated (float fraction) override;
    void notifyAnalysisProgressCompleted() override;

    /** Waits until the current source may be read, then reads it through its analysis
        reader with no lock held. False when the task was cancelled or the host failed. */
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;

    bool shouldCancel() const override { return cancelRequested.load(); }

    //==============================================================================
    arakit::RegionSequence* regionSequence;
    arakit::PlaybackRegion* playbackRegion;
    std::unique_ptr<LyraxProcessingAlgorithm> algorithm;
    std::string algorithmName;
    std::optional<InstrumentProfile> instrumentProfile;
    bool computeMidiFlag;
    std::vector<audioProcessData> audioRanges;

    LyraxAraAudioSource* currentSource = nullptr;   // guarded by mutex
    LyraxAraAudioSource* sourceBeingRead = nullptr; // guarded by mutex
    std::set<LyraxAraAudioSource*> pausedSources;   // guarded by mutex
    std::mutex mutex;
    std::condition_variable condition;

    /** One entry per analysed range, in range order; an entry may be empty. */
    std::vector<std::shared_ptr<AAudioToPitch::OutputResults>> results;
    std::future<void> future;
    std::atomic<bool> cancelRequested { false };

    /** Why the constructor made no algorithm; empty when it made one or the maker gave
        none without saying why. */
    juce::String algorithmFailure;

private:
    void run();
    void reportProgress (const std::function<void (LyraxAraAudioSource&)>& report);

    JUCE_DECLARE_NON_COPYABLE (AudioToMidiTask)
};
