#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"
#include "analysis/LyraxProcessingAlgorithm.h"
#include "model/InstrumentProfile.h"
#include "model/core/AAudioToPitch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** One drum transcription of captured files: the track's algorithm run over each file
    in turn on a thread of its own, one result per file.

    Made, started, harvested and deleted by NonAraGlobalState on the message thread; the
    body runs on the task's thread and touches only the task's readers, current file,
    results and algorithm. The results may be read once isFinished() is true. Deleting a
    started task waits for its thread.
*/
class AudioToMidiTask_NonAra : public LyraxAnalysisCallbacks
{
public:
    /** `algorithm` may be null (the factory could not make one): every file then yields
        an empty result. */
    AudioToMidiTask_NonAra (juce::AudioFormatManager& formatManager,
                            juce::String track,
                            bool wholeTrack,
                            std::vector<juce::File> files,
                            std::unique_ptr<LyraxProcessingAlgorithm> algorithm,
                            std::string algorithmName,
                            std::optional<InstrumentProfile> profile,
                            bool analysisOption);
    ~AudioToMidiTask_NonAra() override;

    /** Opens one reader per file, dropping any opened before. Returns the first file that
        cannot be opened (and keeps no reader then), or nothing when all are open. */
    std::optional<juce::File> openReaders();

    /** Starts the body on a new thread. Throws std::system_error when no thread can be
        made; the task is then unchanged. */
    void startAnalysis();

    /** The body has ended (looked at without waiting). */
    bool isFinished() const;

    /** Asks the body to stop at its next check, and the algorithm to stop now. */
    void cancel();

    /** Blocks until the body has ended; nothing when it was never started. */
    void waitUntilFinished();

    /** Whether this task is one the request (track, clip, algorithm) is already covered
        by: the track exactly; with an algorithm its name ignoring case and then a
        whole-track task for an empty clip or a task holding the clip's file; without one
        any task of the track for an empty clip, or one holding the clip's file. */
    bool matches (const juce::String& track, const juce::String& clip, const std::string& algorithm) const;

    const juce::String& getTrack() const noexcept { return m_track; }
    bool isWholeTrack() const noexcept { return m_wholeTrack; }
    const std::vector<juce::File>& getFiles() const noexcept { return m_files; }
    const std::string& getAlgorithmName() const noexcept { return m_algorithmName; }
    bool isCancelled() const noexcept { return m_cancel.load(); }

    /** One entry per analysed file, in file order; complete once isFinished(). */
    const std::vector<std::shared_ptr<AAudioToPitch::OutputResults>>& getResults() const noexcept { return m_results; }
    void dropResults() { m_results.clear(); }

    //==============================================================================
    void notifyAnalysisProgressStarted() override {}
    void notifyAnalysisProgressUpdated (float) override {}
    void notifyAnalysisProgressCompleted() override {}
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;
    bool shouldCancel() const override { return m_cancel.load(); }

private:
    void run();

    juce::AudioFormatManager* m_formatManager;
    juce::String m_track;
    bool m_wholeTrack;
    std::vector<juce::File> m_files;
    int32_t m_currentFile = -1;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> m_readers;
    std::unique_ptr<LyraxProcessingAlgorithm> m_algorithm;
    std::string m_algorithmName;
    std::optional<InstrumentProfile> m_profile;
    bool m_analysisOption;
    std::vector<std::shared_ptr<AAudioToPitch::OutputResults>> m_results;
    std::future<void> m_future;
    std::atomic<bool> m_cancel { false };

    JUCE_DECLARE_NON_COPYABLE (AudioToMidiTask_NonAra)
};
