#pragma once

#include "analysis/LyraxAnalysisCallbacks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class SpectrogramGaborator;

/** The constant-Q spectrograms of captured files, one per file, computed on a thread of
    its own: each file is read as one mono signal, peak-normalised, converted to
    48000 Hz and analysed at 108 bands per octave with a time step of 512 samples.

    Made, started, harvested and deleted by NonAraGlobalState on the message thread; the
    body touches only the task's readers, current file and results. Deleting a started
    task waits for its thread.
*/
class SpectrogramTask_NonAra : public LyraxAnalysisCallbacks
{
public:
    static constexpr int kBandsPerOctave = 108;
    static constexpr int kTimeStep = 512;
    static constexpr int kAnalysisRate = 48000;
    static constexpr float kReferencePitch = 440.0f;
    /** The peak of the normalised signal: 1 / 1.05. */
    static constexpr float kNormalisedPeak = 0.95238096f;

    /** `groupName` is the track's display name, `colour` the note colour of the
        settings. */
    SpectrogramTask_NonAra (juce::AudioFormatManager& formatManager,
                            juce::String track,
                            std::vector<juce::File> files,
                            juce::String groupName,
                            juce::Colour colour);
    ~SpectrogramTask_NonAra() override;

    /** As AudioToMidiTask_NonAra::openReaders. */
    std::optional<juce::File> openReaders();

    /** Starts the body on a new thread; throws std::system_error when none can be made. */
    void startAnalysis();
    bool isFinished() const;
    void cancel() { m_cancel = true; }
    void waitUntilFinished();

    /** The track exactly, and an empty clip or a file of that name. */
    bool matches (const juce::String& track, const juce::String& clip) const;

    const juce::String& getTrack() const noexcept { return m_track; }
    const std::vector<juce::File>& getFiles() const noexcept { return m_files; }
    bool isCancelled() const noexcept { return m_cancel.load(); }

    /** One entry per analysed file (empty when cancelled); complete once isFinished(). */
    const std::vector<std::shared_ptr<SpectrogramGaborator>>& getResults() const noexcept { return m_results; }
    void dropResults() { m_results.clear(); }

    /** Scales `signal` so that its peak is kNormalisedPeak; leaves a silent signal (or one
        whose peak is not finite) as it is. */
    static void normalisePeak (std::vector<float>& signal);

    //==============================================================================
    void notifyAnalysisProgressStarted() override {}
    void notifyAnalysisProgressUpdated (float) override {}
    void notifyAnalysisProgressCompleted() override {}
    bool readAudioSamples (juce::int64 startSample, juce::int64 numSamples, void* const* channelBuffers) override;
    bool shouldCancel() const override { return m_cancel.load(); }

private:
    void run();
    std::shared_ptr<SpectrogramGaborator> analyseCurrentFile();

    juce::AudioFormatManager* m_formatManager;
    juce::String m_track;
    std::vector<juce::File> m_files;
    int32_t m_currentFile = -1;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> m_readers;
    juce::String m_groupName;
    juce::Colour m_colour;
    int32_t m_bandsPerOctave = kBandsPerOctave;
    int32_t m_timeStep = kTimeStep;
    int32_t m_analysisRate = kAnalysisRate;
    float m_referencePitch = kReferencePitch;
    int32_t m_tuningCents = 0;
    std::vector<std::shared_ptr<SpectrogramGaborator>> m_results;
    std::future<void> m_future;
    std::atomic<bool> m_cancel { false };

    JUCE_DECLARE_NON_COPYABLE (SpectrogramTask_NonAra)
};
