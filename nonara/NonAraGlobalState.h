#pragma once

#include "analysis/LyraxProcessingAlgorithm.h"
#include "base/LambdaTimer.h"
#include "model/GlobalState.h"
#include "model/PitchModel.h"
#include "model/PitchModelDocControllerCallbacks.h"
#include "nonara/AudioClip.h"
#include "nonara/AudioToMidiTask_NonAra.h"
#include "nonara/SpectrogramTask_NonAra.h"
#include "platform/ScopedMessageBox.h"

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

/** The per-instance state of a plug-in instance that runs without ARA.

    It keeps the captured clips of every track (each a WAV file in the capture folder,
    known to the track model by its file name), answers the track model's analysis
    requests by running audio-to-MIDI and spectrogram tasks over those files (one
    transcription and up to five spectrograms at once, the rest queued), and harvests
    finished tasks into the track model every 200 ms.

    Made by the processor on first need and destroyed with it; everything here runs on
    the message thread. Destroying it cancels and waits for running analyses.
*/
class NonAraGlobalState : public GlobalState,
                          public PitchModelDocControllerCallbacks,
                          public PitchModel::Listener
{
public:
    /** Makes the algorithm of a new task: the algorithm name, the track's sensitivity and
        its nine class thresholds. May return null. */
    using AlgorithmMaker = std::function<std::unique_ptr<LyraxProcessingAlgorithm> (const std::string& algorithm,
                                                                                    float sensitivity,
                                                                                    std::array<float, 9> thresholds)>;

    static constexpr int kMaxRunningSpectrogramTasks = 5;
    static constexpr int kHarvestIntervalMilliseconds = 200;
    /** How much earlier the notes of a pitched (not drum) analysis are placed, seconds. */
    static constexpr float kPitchedNoteLeadSeconds = 0.048f;

    NonAraGlobalState();
    ~NonAraGlobalState() override;

    //==============================================================================
    /** Adds the track to the track model (spectrogram and notes off, MIDI on, the theme's
        accent colour) with an empty clip list; nothing for an empty name or a track that
        has a list already. */
    void AddNewTrack (juce::String track);

    /** Records the clip (seconds on the host timeline) and adds it to the track model,
        which then applies results it holds or asks for an analysis; nothing when the
        track has a clip of that name. */
    void AddClipToTrack (juce::String track, juce::String clip, double start, double length);

    /** Forgets every clip of that name on the track; the track model is not told. */
    void RemoveClip (juce::String track, juce::String clip);

    /** The layer names (track, "|", clip) of the track's clips in the order they were
        added. */
    std::vector<juce::String> GetClipNamesForTrack (const juce::String& track);

    /** The track's clip of that name, or null. */
    std::shared_ptr<AudioClip> GetAudioClipData (const juce::String& track, const juce::String& clip);

    /** Stores a clip's note results in the track model. */
    void SetPitchNoteResultsForClip (std::string track,
                                     std::string clip,
                                     std::shared_ptr<AAudioToPitch::OutputResults> results,
                                     PitchModel::NoteResultsOrigin origin);

    /** The capture folder's file of a clip name, or an empty file for a name that is not
        a plain file name inside that folder (a separator, ".", "..", empty). */
    juce::File getCaptureFile (const juce::String& clip) const;

    //==============================================================================
    // Analysis tasks
    void startOrScheduleAudioToMidiTask (const juce::String& track, const juce::String& clip);
    AudioToMidiTask_NonAra* getRunningAudioToMidiTask (const juce::String& track, const juce::String& clip,
                                                       const std::string& algorithm);
    AudioToMidiTask_NonAra* getQueuedAudioToMidiTask (const juce::String& track, const juce::String& clip,
                                                      const std::string& algorithm);
    void startNextAudioToMidiTask();

    void startOrScheduleSpectrogramTask (const juce::String& track, const juce::String& clip);
    SpectrogramTask_NonAra* getRunningSpectrogramTask (const juce::String& track, const juce::String& clip);
    void startNextSpectrogramTask();

    /** Collects finished tasks into the track model and starts queued ones; the
        completion timer's callback. */
    void harvestFinishedTasks();

    int getNumRunningAudioToMidiTasks() const noexcept { return (int) m_runningAudioToMidiTasks.size(); }
    int getNumQueuedAudioToMidiTasks() const noexcept { return (int) m_queuedAudioToMidiTasks.size(); }
    int getNumRunningSpectrogramTasks() const noexcept { return (int) m_runningSpectrogramTasks.size(); }
    int getNumQueuedSpectrogramTasks() const noexcept { return (int) m_queuedSpectrogramTasks.size(); }

    /** The warning about a missing capture file, while it is open. */
    const lyrax::ScopedMessageBox& getWarningBox() const noexcept { return m_warningBox; }

    /** Replaces the algorithm factory; for tests. */
    void setAlgorithmMaker (AlgorithmMaker maker);

    //==============================================================================
    void onAnalyzeTrackCallback (juce::String track) override;
    void onAnalyzeClip (juce::String track, juce::String clip) override;
    void onRequestSpectrogramTrack (juce::String track) override;
    void onRequestSpectrogramForClip (juce::String track, juce::String clip) override;
    std::vector<juce::String> onGetClipNamesForTrack (juce::String track) override;
    bool onIsAnalysisInProgress (juce::String track) override;

    void onGroupRemoved (juce::String track) override;
    void onClipAdded (const juce::String track, const juce::String clip, double timelineStart, double timelineEnd) override;
    void onClipRemoved (const juce::String track, const juce::String clip) override;

private:
    using AudioToMidiTasks = std::list<std::unique_ptr<AudioToMidiTask_NonAra>>;
    using SpectrogramTasks = std::list<std::unique_ptr<SpectrogramTask_NonAra>>;

    /** The capture files of a request: the clip's, or every clip's of the track for an
        empty clip. Names that cannot be files give empty files. */
    std::vector<juce::File> resolveCaptureFiles (const juce::String& track, const juce::String& clip);
    static bool allExist (const std::vector<juce::File>& files);
    void showMissingFileWarning (const juce::String& message);
    void harvestAudioToMidiTask (AudioToMidiTask_NonAra& task);
    void harvestSpectrogramTask (SpectrogramTask_NonAra& task);
    std::shared_ptr<AAudioToPitch::OutputResults> makeClipResults (const AAudioToPitch::OutputResults& analysed,
                                                                   const AudioClip& clip,
                                                                   const juce::String& fileName);
    void startCompletionTimer();
    void cancelAndRemoveRunningTasks();

    AudioToMidiTasks m_runningAudioToMidiTasks;
    AudioToMidiTasks m_queuedAudioToMidiTasks;
    SpectrogramTasks m_runningSpectrogramTasks;
    SpectrogramTasks m_queuedSpectrogramTasks;
    LambdaTimer m_checkForProcessCompletesTimer;
    std::map<juce::String, std::vector<std::shared_ptr<AudioClip>>> m_trackClips;
    AlgorithmMaker m_makeAlgorithm;
    lyrax::ScopedMessageBox m_warningBox;
    /** The analysis option flag handed to every transcription. */
    bool m_analysisOption = true;

    JUCE_DECLARE_NON_COPYABLE (NonAraGlobalState)
};
