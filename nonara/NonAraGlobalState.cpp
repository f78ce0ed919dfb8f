/*
 * Keeps the captured clips of each track and passes the track model's analysis requests on to the
 * task scheduling. The state registers with the model twice, as the receiver of its requests and
 * as a listener, so requests and removals both arrive through the on... methods. The clip map is
 * what the two sides share: requests find their files through it, and finished results find their
 * place on the timeline. Add a track before its clips: adding a clip creates the map entry too,
 * and AddNewTrack then returns without telling the model.
 */
#include "nonara/NonAraGlobalState.h"

#include "analysis/LyraxProcessingAlgorithmFactory.h"
#include "model/timeline/SongModelNonAra.h"
#include "ui/LyraxColourIds.h"

#include <iostream>

namespace
{
// The algorithm maker used until setAlgorithmMaker replaces it; it hands the factory an empty file
// along with the task's settings.
std::unique_ptr<LyraxProcessingAlgorithm> makeAlgorithmWithFactory (const std::string& algorithm,
                                                                    float sensitivity,
                                                                    std::array<float, 9> thresholds)
{
    return LyraxProcessingAlgorithmFactory::Create (algorithm, juce::File(), sensitivity, thresholds);
}

/** Runs a request of the track model or the timer; whatever goes wrong is logged and
    goes no further. */
template <typename Work>
void logFailures (const char* what, Work&& work)
{
    try
    {
        work();
    }
    catch (const std::exception& error)
    {
        juce::Logger::writeToLog (juce::String ("The non-ARA state could not ") + what + ": " + error.what());
    }
    catch (...)
    {
        // Something thrown that is not a std::exception carries no text to log, so only the name
        // of the request is written.
        juce::Logger::writeToLog (juce::String ("The non-ARA state could not ") + what + ".");
    }
}
} // namespace

NonAraGlobalState::NonAraGlobalState()
    : m_makeAlgorithm (makeAlgorithmWithFactory)
{
    songModel = std::make_unique<SongModelNonAra>();
    pitchModel.setDocControllerCallbacks (this);
    pitchModel.addListener (this);
    // Only the callback is set here. The timer starts when the first task does, in
    // startCompletionTimer.
    m_checkForProcessCompletesTimer.setCallback (
        [this] { logFailures ("collect finished analyses", [this] { harvestFinishedTasks(); }); });
}

NonAraGlobalState::~NonAraGlobalState()
{
    // The timer stops before the lists are emptied, and the listener is removed after that, while
    // the model can still pass on the onJobRemoved calls.
    m_checkForProcessCompletesTimer.stopTimer();
    cancelAndRemoveRunningTasks();

    pitchModel.removeListener (this);
    // Cleared only while it still points here, so callbacks that someone else has set since stay
    // in place.
    if (pitchModel.getDocControllerCallbacks() == this)
        pitchModel.setDocControllerCallbacks (nullptr);

    if (auto* current = juce::Logger::getCurrentLogger())
        current->writeToLog ("NonAra Controller closing");
    else
        std::cerr << "NonAra Controller closing" << std::endl;
}

// Ends all analyses without keeping their results. Each queue is cleared before its running tasks
// are ended, and every running task is cancelled, waited for and only then destroyed, so no worker
// outlives the task it works on.
void NonAraGlobalState::cancelAndRemoveRunningTasks()
{
    m_queuedAudioToMidiTasks.clear();

    while (! m_runningAudioToMidiTasks.empty())
    {
        // The first running task of the track of the last one.
        const auto track = m_runningAudioToMidiTasks.back()->getTrack();
        // The search cannot fail, because the last task itself has this track. With running tasks
        // on tracks A, B, A the order of removal is A, A, B.
        const auto task = std::find_if (m_runningAudioToMidiTasks.begin(), m_runningAudioToMidiTasks.end(),
                                        [&track] (const auto& t) { return t->getTrack() == track; });
        (*task)->cancel();
        (*task)->waitUntilFinished();
        (*task)->dropResults();
        // `track` is a copy, so it can still be given to the listeners after the task is gone.
        m_runningAudioToMidiTasks.erase (task);
        pitchModel.getListeners().call ([&track] (PitchModel::Listener& l) { l.onJobRemoved ("AudioToMidi", track); });
    }

    m_queuedSpectrogramTasks.clear();

    while (! m_runningSpectrogramTasks.empty())
    {
        auto& task = *m_runningSpectrogramTasks.front();
        const auto track = task.getTrack();
        task.cancel();
        task.waitUntilFinished();
        task.dropResults();
        m_runningSpectrogramTasks.pop_front();
        pitchModel.getListeners().call ([&track] (PitchModel::Listener& l) { l.onJobRemoved ("Spectrogram", track); });
    }
}

void NonAraGlobalState::setAlgorithmMaker (AlgorithmMaker maker)
{
    // An empty maker brings the factory back. Tasks already queued keep the algorithm they were
    // made with.
    m_makeAlgorithm = maker ? std::move (maker) : AlgorithmMaker (makeAlgorithmWithFactory);
}

//==============================================================================
void NonAraGlobalState::AddNewTrack (juce::String track)
{
    if (track.isEmpty() || m_trackClips.count (track) != 0)
        return;

    // Indexing creates the empty clip list, which is what makes a second call for this track
    // return early.
    m_trackClips[track];
    pitchModel.AddGroup (track, track, false, false, true,
                         sharedLookAndFeel->lookAndFeel.findColour (LyraxColourIds::accentColourId));
}

void NonAraGlobalState::AddClipToTrack (juce::String track, juce::String clip, double start, double length)
{
    auto& clips = m_trackClips[track];
    for (const auto& existing : clips)
        if (existing->name == clip)
            return;

    // Recorded before the model hears of it, since AddClip may lead straight to an analysis
    // request that looks the clip up here. A start of 10 and a length of 4 give a clip from 10 to
    // 14.
    clips.push_back (std::make_shared<AudioClip> (AudioClip { clip, start, start + length }));
    pitchModel.AddClip (track, clip, start, start + length, 0.0, length);
}

void NonAraGlobalState::RemoveClip (juce::String track, juce::String clip)
{
    const auto entry = m_trackClips.find (track);
    if (entry == m_trackClips.end())
        return;

    auto& clips = entry->second;
    // The track's entry stays even when its last clip goes; only onGroupRemoved erases it.
    clips.erase (std::remove_if (clips.begin(), clips.end(), [&clip] (const auto& c) { return c->name == clip; }),
                 clips.end());
}

std::vector<juce::String> NonAraGlobalState::GetClipNamesForTrack (const juce::String& track)
{
    std::vector<juce::String> names;
    // Uses find rather than indexing, so asking about an unknown track does not create an entry
    // for it.
    if (const auto entry = m_trackClips.find (track); entry != m_trackClips.end())
        for (const auto& clip : entry->second)
            names.push_back (track + "|" + clip->name);
    return names;
}

std::shared_ptr<AudioClip> NonAraGlobalState::GetAudioClipData (const juce::String& track, const juce::String& clip)
{
    if (const auto entry = m_trackClips.find (track); entry != m_trackClips.end())
        for (const auto& c : entry->second)
            if (c->name == clip)
                return c;
    return {};
}

void NonAraGlobalState::SetPitchNoteResultsForClip (std::string track,
                                                    std::string clip,
                                                    std::shared_ptr<AAudioToPitch::OutputResults> results,
                                                    PitchModel::NoteResultsOrigin origin)
{
    AnalysisKey key;
    key.trackName = std::move (track);
    key.clipName = std::move (clip);
    key.announceFlag = 1;
    key.kind = AnalysisKey::kNoteResults;
    pitchModel.SetPitchNoteResultsForClip (key, std::move (results), origin);
}

juce::File NonAraGlobalState::getCaptureFile (const juce::String& clip) const
{
    // Clip names come from saved state and become paths: only a plain file name inside
    // the capture folder is taken.
    if (clip.isEmpty() || clip == "." || clip == ".." || clip.containsAnyOf ("/\\")
        || juce::File::isAbsolutePath (clip))
        return {};

    const auto folder = appSettings.GetCaptureFolder();
    const auto file = folder.getChildFile (clip);
    // Checks the path that was really built: whatever getChildFile made of the name, its parent
    // must be the capture folder itself.
    if (file.getParentDirectory() != folder)
        return {};
    return file;
}

//==============================================================================
void NonAraGlobalState::onAnalyzeTrackCallback (juce::String track)
{
    // An empty clip name stands for the whole track.
    logFailures ("start a drum transcription", [&] { startOrScheduleAudioToMidiTask (track, {}); });
}

void NonAraGlobalState::onAnalyzeClip (juce::String track, juce::String clip)
{
    logFailures ("start a drum transcription", [&] { startOrScheduleAudioToMidiTask (track, clip); });
}

void NonAraGlobalState::onRequestSpectrogramTrack (juce::String track)
{
    logFailures ("start a spectrogram", [&] { startOrScheduleSpectrogramTask (track, {}); });
}

void NonAraGlobalState::onRequestSpectrogramForClip (juce::String track, juce::String clip)
{
    logFailures ("start a spectrogram", [&] { startOrScheduleSpectrogramTask (track, clip); });
}

std::vector<juce::String> NonAraGlobalState::onGetClipNamesForTrack (juce::String track)
{
    return GetClipNamesForTrack (track);
}

bool NonAraGlobalState::onIsAnalysisInProgress (juce::String track)
{
    // A waiting transcription counts as in progress too; spectrograms do not.
    return getRunningAudioToMidiTask (track, {}, {}) != nullptr || getQueuedAudioToMidiTask (track, {}, {}) != nullptr;
}

void NonAraGlobalState::onGroupRemoved (juce::String track)
{
    // Running tasks of the track are left to finish. Their results are dropped at the harvest,
    // which no longer finds the group or the clip.
    m_trackClips.erase (track);
}

// Nothing to do: AddClipToTrack records a clip before it tells the model.
void NonAraGlobalState::onClipAdded (const juce::String, const juce::String, double, double) {}

void NonAraGlobalState::onClipRemoved (const juce::String track, const juce::String clip)
{
    // RemoveClip does not call the model, so this notification cannot come round again.
    RemoveClip (track, clip);
}
