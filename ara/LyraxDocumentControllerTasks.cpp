// The transcription task lists: how a request becomes a queued task, which tasks cover or
// replace which, when the next one starts, how tasks that read an audio source are
// cancelled, and the completion timer.

#include "ara/LyraxDocumentController.h"

#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"
#include "playback/LyraxAraAudioSource.h"

#include <algorithm>

namespace
{
constexpr int completionCheckMilliseconds = 200;
const juce::String audioToMidiJob ("AudioToMidi");

// Case does not matter, so "Derod" and "derod" name one algorithm.
bool sameAlgorithm (const std::string& a, const std::string& b)
{
    return juce::String (a).equalsIgnoreCase (juce::String (b));
}

const arakit::AudioSource& sourceOf (const arakit::PlaybackRegion& region)
{
    return region.getAudioModification().getAudioSource();
}

/** Whether the task covers a request for the sequence's track (`region` null) or clip;
    an empty algorithm name matches tasks of any algorithm. */
bool covers (const AudioToMidiTask& task, const arakit::RegionSequence* sequence, const arakit::PlaybackRegion* region,
             const std::string& algorithmName)
{
    if (task.regionSequence != sequence)
        return false;

    if (! algorithmName.empty() && ! sameAlgorithm (task.algorithmName, algorithmName))
        return false;

    if (task.playbackRegion == nullptr)
        return true;

    // A clip's task does not stand in for the whole track. With a named algorithm the answer is
    // therefore no, and the track can be queued beside it; with an empty name the question is
    // whether the track has work of some kind, and a clip's task is enough.
    if (region == nullptr)
        return algorithmName.empty();

    // Another clip of the same track also counts as covered when the task already uses its audio
    // source: with clips A and B cut from one source, a task for A holds back a request for B.
    return task.playbackRegion == region || task.usesAudioSource (&sourceOf (*region));
}

// Returns the first match in list order, or null. The list keeps ownership, so the pointer is good
// only until that task is erased.
AudioToMidiTask* findCovering (const std::vector<std::unique_ptr<AudioToMidiTask>>& tasks,
                               const arakit::RegionSequence* sequence, const arakit::PlaybackRegion* region,
                               const std::string& algorithmName)
{
    for (const auto& task : tasks)
        if (covers (*task, sequence, region, algorithmName))
            return task.get();
    return nullptr;
}

void remember (std::vector<LyraxDocumentController::AudioToMidiTaskRequest>* requests, const AudioToMidiTask& task)
{
    if (requests == nullptr)
        return;

    const LyraxDocumentController::AudioToMidiTaskRequest request { task.regionSequence, task.playbackRegion };
    if (std::find (requests->begin(), requests->end(), request) == requests->end())
        requests->push_back (request);
}
} // namespace

//==============================================================================
bool LyraxDocumentController::queueAudioToMidiTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region)
{
    // Adds a task to the queue without starting it; startNextAudioToMidiTask does that. False
    // means that nothing was added, which includes the ordinary case that existing work already
    // covers the request.
    if (sequence == nullptr)
        return false;

    const auto trackName = lyrax::ara::TrackName (sequence);
    const auto trackIndex = pitchModel.GetIndexOfGroup (trackName);
    if (trackIndex < 0)
        return false;

    const auto algorithmName = pitchModel.getGroupPropertyString (trackIndex, IDs::PitchAlgoName).toStdString();

    // Work queued under an older algorithm goes first, whatever the request.
    const auto queue = [&] (auto predicate) {
        // This helper takes tasks out of the queue: those the predicate accepts are erased, and
        // the rest keep their order.
        queuedAudioToMidiTasks.erase (std::remove_if (queuedAudioToMidiTasks.begin(), queuedAudioToMidiTasks.end(),
                                                      [&] (const auto& task) { return predicate (*task); }),
                                      queuedAudioToMidiTasks.end());
    };
    queue ([&] (const AudioToMidiTask& task) {
        return task.regionSequence == sequence && ! sameAlgorithm (task.algorithmName, algorithmName);
    });

    // A running clip task does not stop a whole-track request under a named algorithm: the clip's
    // task runs on while the track's waits in the queue.
    if (getRunningAudioToMidiTask (sequence, region, algorithmName) != nullptr
        || getQueuedAudioToMidiTask (sequence, region, algorithmName) != nullptr)
        return false;

    // The whole track's task covers its clips' tasks.
    if (region == nullptr)
        queue ([&] (const AudioToMidiTask& task) {
            return task.regionSequence == sequence && task.playbackRegion != nullptr
                   && sameAlgorithm (task.algorithmName, algorithmName);
        });

    // The task gets its own copy of the profile. It stays empty for "derod" and for an algorithm
    // with no registered profile.
    std::optional<InstrumentProfile> profile;
    if (! juce::String (algorithmName).equalsIgnoreCase ("derod"))
        if (const auto* registered = pitchModel.GetInstrumentProfile (algorithmName))
            profile = *registered;

    // The index from GetIndexOfGroup is also the child index in the state tree, so it must be used
    // before tracks are added or removed. A property that is missing converts to 0.
    const auto sensitivity = static_cast<float> (static_cast<double> (pitchModel.getState().getChild (trackIndex).getProperty (IDs::NoteStart)));
    const auto thresholds = pitchModel.GetDrumClassThresholds (trackIndex);

    auto task = std::make_unique<AudioToMidiTask> (sequence, region, algorithmName, std::move (profile), true, juce::File(),
                                                   sensitivity, thresholds, algorithmMaker);

    // A task without an algorithm could never start, and would hold back every later
    // request of its track.
    if (task->algorithm == nullptr)
    {
        juce::Logger::writeToLog ("No analysis algorithm could be made for track '" + trackName + "'"
                                  + (task->algorithmFailure.isNotEmpty() ? " (" + task->algorithmFailure + ")" : juce::String())
                                  + "; its transcription was not queued.");
        return false;
    }

    task->refreshAudioProcessData();
    if (task->audioRanges.empty())
        return false;

    queuedAudioToMidiTasks.push_back (std::move (task));
    return true;
}

AudioToMidiTask* LyraxDocumentController::getRunningAudioToMidiTask (arakit::RegionSequence* sequence,
                                                                     arakit::PlaybackRegion* region,
                                                                     const std::string& algorithmName) const
{
    return findCovering (runningAudioToMidiTasks, sequence, region, algorithmName);
}

AudioToMidiTask* LyraxDocumentController::getQueuedAudioToMidiTask (arakit::RegionSequence* sequence,
                                                                    arakit::PlaybackRegion* region,
                                                                    const std::string& algorithmName) const
{
    return findCovering (queuedAudioToMidiTasks, sequence, region, algorithmName);
}

//==============================================================================
void LyraxDocumentController::startNextAudioToMidiTask()
{
    // One transcription runs at a time, and none starts while the host is editing. Returning
    // leaves the queue as it is, so the work waits for the next call.
    if (! runningAudioToMidiTasks.empty() || queuedAudioToMidiTasks.empty() || isHostEditingDocument())
        return;

    const auto ready = [] (AudioToMidiTask& task) {
        if (task.algorithm == nullptr)
            return false;

        // Clips can have changed since the task was queued, so the ranges are worked out again
        // before they are judged and used.
        task.refreshAudioProcessData();
        // The empty test is needed because all_of is true for an empty list, which would let a
        // task with no audio start.
        return ! task.audioRanges.empty()
               && std::all_of (task.audioRanges.begin(), task.audioRanges.end(), [] (const auto& range) {
                      return range.audioSource->isReadyForTranscription();
                  });
    };

    // The first ready task wins, not simply the first one. If A waits for its source and B behind
    // it is ready, B starts and A keeps the front place.
    const auto picked = std::find_if (queuedAudioToMidiTasks.begin(), queuedAudioToMidiTasks.end(),
                                      [&] (const auto& task) { return ready (*task); });
    if (picked == queuedAudioToMidiTasks.end())
        return;

    try
    {
        (*picked)->startAnalysis (taskLauncher);
    }
    catch (const std::exception& e)
    {
        // The task keeps its place in the queue and is tried again at the next start.
        juce::Logger::writeToLog ("The transcription of track '" + lyrax::ara::TrackName ((*picked)->regionSequence)
                                  + "' could not be started and waits for the next try: " + juce::String (e.what()));
        return;
    }

    // The move leaves a null entry in the queue, which the predicates in this file would
    // dereference, so it must be erased before anything else runs, listeners included.
    runningAudioToMidiTasks.push_back (std::move (*picked));
    queuedAudioToMidiTasks.erase (picked);

    if (auto* sequence = runningAudioToMidiTasks.back()->regionSequence)
    {
        const auto trackName = lyrax::ara::TrackName (sequence);
        pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onJobAdded (audioToMidiJob, trackName); });
    }

    // Queued work relies on this timer too; checkForProcessCompletes stops it once no list holds a
    // task.
    m_checkForProcessCompletesTimer.startTimer (completionCheckMilliseconds);
}

void LyraxDocumentController::notifyRunningAudioToMidiTaskEnded (const AudioToMidiTask& task)
{
    // Starting a task skips onJobAdded under the same condition, so the two calls stay paired. The
    // name is read from the sequence, which must therefore still exist.
    if (task.regionSequence == nullptr)
        return;

    const auto trackName = lyrax::ara::TrackName (task.regionSequence);
    pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onJobRemoved (audioToMidiJob, trackName); });
}

//==============================================================================
void LyraxDocumentController::cancelRunningAudioToMidiTasksWithAudioSource (const arakit::AudioSource* source,
                                                                            std::vector<AudioToMidiTaskRequest>* requests)
{
    cancelRunningAudioToMidiTasks ([source] (const AudioToMidiTask& task) { return task.usesAudioSource (source); }, requests);
}

void LyraxDocumentController::removeQueuedAudioToMidiTasksWithAudioSource (const arakit::AudioSource* source,
                                                                           std::vector<AudioToMidiTaskRequest>* requests)
{
    // The list is rebuilt so that each dropped task can be noted on the way. Listeners are not
    // told, because onJobAdded is sent when a task starts and these had not.
    std::vector<std::unique_ptr<AudioToMidiTask>> kept;
    for (auto& task : queuedAudioToMidiTasks)
    {
        if (task->usesAudioSource (source))
            remember (requests, *task);
        else
            kept.push_back (std::move (task));
    }
    queuedAudioToMidiTasks = std::move (kept);
}

void LyraxDocumentController::cancelAudioToMidiTasksOfSequence (const arakit::RegionSequence* sequence)
{
    const auto ofSequence = [sequence] (const AudioToMidiTask& task) { return task.regionSequence == sequence; };

    // The queue is cleared first, so no task of this sequence is left to start once the running
    // one is gone.
    queuedAudioToMidiTasks.erase (std::remove_if (queuedAudioToMidiTasks.begin(), queuedAudioToMidiTasks.end(),
                                                  [&] (const auto& task) { return ofSequence (*task); }),
                                  queuedAudioToMidiTasks.end());
    cancelRunningAudioToMidiTasks (ofSequence, nullptr);
}

void LyraxDocumentController::cancelRunningAudioToMidiTasks (const std::function<bool (const AudioToMidiTask&)>& which,
                                                             std::vector<AudioToMidiTaskRequest>* requests)
{
    // The index moves on only past tasks that stay. After an erase the next task slides into
    // position i and must be examined there.
    for (size_t i = 0; i < runningAudioToMidiTasks.size();)
    {
        auto* task = runningAudioToMidiTasks[i].get();
        if (! which (*task))
        {
            ++i;
            continue;
        }

        // Noting and notifying both read the task, so they come before the erase that destroys it.
        remember (requests, *task);
        task->cancelSynchronously();
        notifyRunningAudioToMidiTaskEnded (*task);

        // The listeners may have changed the list; find the task again.
        const auto found = std::find_if (runningAudioToMidiTasks.begin(), runningAudioToMidiTasks.end(),
                                         [task] (const auto& running) { return running.get() == task; });
        // If a listener has already removed the task, its pointer has only been compared and not
        // followed.
        if (found != runningAudioToMidiTasks.end())
            runningAudioToMidiTasks.erase (found);
    }
}

std::vector<arakit::PlaybackRegion*> LyraxDocumentController::getPlaybackRegionsContainingAudioSource (
    const arakit::RegionSequence* sequence, const arakit::AudioSource* source) const
{
    std::vector<arakit::PlaybackRegion*> regions;
    if (source == nullptr)
        return regions;

    for (auto* modification : source->getAudioModifications())
        for (auto* region : modification->getPlaybackRegions())
            if (region->getRegionSequence() == sequence)
                regions.push_back (region);
    return regions;
}

void LyraxDocumentController::updateAudioSourceAfterContentOrAlgorithmChanged (arakit::AudioSource* source, bool)
{
    std::vector<AudioToMidiTaskRequest> requests;
    // Both lists must be cleared of these tasks before anything is queued again, or
    // queueAudioToMidiTask would find the old task covering the request and refuse it. The running
    // task's request is noted first, so it also goes back first.
    cancelRunningAudioToMidiTasksWithAudioSource (source, &requests);
    removeQueuedAudioToMidiTasksWithAudioSource (source, &requests);

    const bool spectrogramsRemoved = cancelSpectrogramTasksWithAudioSource (source);

    // Every task reads its sources afresh from sample 0, so queueing again gives
    // results for the changed audio.
    for (const auto& request : requests)
        if (queueAudioToMidiTask (request.regionSequence, request.playbackRegion))
            startNextAudioToMidiTask();

    // A source that had no spectrogram task gets none. Otherwise all its clips are scheduled, on
    // whatever track, not just those whose task was dropped.
    if (spectrogramsRemoved)
        scheduleSpectrogramsOf (source);
}

void LyraxDocumentController::scheduleSpectrogramsOf (arakit::AudioSource* source)
{
    for (auto* modification : source->getAudioModifications())
        for (auto* region : modification->getPlaybackRegions())
            startOrScheduleSpectrogramTask (region->getRegionSequence(), region);
}

//==============================================================================
void LyraxDocumentController::checkForProcessCompletes()
{
    processAnyCompletedAudioToMidiTasks();
    processAnyCompletedSpectrogramTasks();

    // Tested after both calls, so their changes count. Queued work keeps the timer running as
    // well, since it may still be waiting for its audio source to become ready.
    if (runningAudioToMidiTasks.empty() && queuedAudioToMidiTasks.empty() && runningSpectrogramTasks.empty()
        && queuedSpectrogramTasks.empty())
        m_checkForProcessCompletesTimer.stopTimer();
}
