// The spectrogram task lists: which requests become tasks, when up to five of them run,
// how the tasks that play an audio source are cancelled, and the harvest of their images
// into the PitchModel, once per audio source and once per clip.

#include "ara/LyraxDocumentController.h"

#include "ara/TrackName.h"
#include "model/core/Identifiers.h"
#include "platform/arakit/AudioModification.h"
#include "platform/arakit/AudioSource.h"
#include "platform/arakit/PlaybackRegion.h"
#include "platform/arakit/RegionSequence.h"

#include <algorithm>

namespace
{
// Turns requests for a track or a clip into tasks that wait in a queue, run, and leave their
// images in the PitchModel. A request is dropped if another task already covers it; otherwise it
// joins the queue, from which startNextSpectrogramTask moves the head to the running list.
// Finished tasks are harvested and removed, which makes room for the next. Listeners hear of a job
// when it starts and when it leaves the running list, and since they may change that list, the
// loops look their task up again afterwards.
constexpr size_t maximumRunningSpectrogramTasks = 5;
constexpr int completionCheckMilliseconds = 200;
const juce::String spectrogramJob ("Spectrogram");

const arakit::AudioSource& sourceOf (const arakit::PlaybackRegion& region)
{
    return region.getAudioModification().getAudioSource();
}
} // namespace

void LyraxDocumentController::startOrScheduleSpectrogramTask (arakit::RegionSequence* sequence, arakit::PlaybackRegion* region)
{
    if (sequence == nullptr)
        return;

    // A running task of the track that covers the request makes it redundant.
    for (const auto& task : runningSpectrogramTasks)
        if (task->regionSequence == sequence
            && (region == nullptr || task->playbackRegion == nullptr || task->playbackRegion == region
                || task->usesAudioSource (&sourceOf (*region))))
            return;

    // So does, for a clip, a queued task that plays the clip's audio.
    if (region != nullptr)
        for (const auto& task : queuedSpectrogramTasks)
            if (task->regionSequence == sequence && task->usesAudioSource (&sourceOf (*region)))
                return;

    // A track the PitchModel does not know has no group to take a name and colour from, so the
    // request is dropped.
    const auto trackIndex = pitchModel.GetIndexOfGroup (lyrax::ara::TrackName (sequence));
    if (trackIndex < 0)
        return;

    // A clip's image takes the host's colour of the clip, else that of the sequence, else the
    // group's. A request for the whole track keeps the group's colour.
    auto colour = pitchModel.GetColorForGroup (trackIndex);
    if (region != nullptr)
    {
        if (region->getColour().has_value())
            colour = colourFromHost (*region->getColour());
        else if (sequence->getColour().has_value())
            colour = colourFromHost (*sequence->getColour());
    }

    auto task = std::make_unique<SpectrogramTask> (sequence, region, pitchModel.getGroupPropertyString (trackIndex, IDs::GroupName),
                                                   colour);
    // The order of this list matters: storeSpectrograms pairs result i with region i.
    if (region != nullptr)
        task->regions.push_back (region);
    else
        task->regions = sequence->getPlaybackRegions();

    // A task without regions would pass the access check before starting, as all_of is true for an
    // empty range, and have nothing to show.
    if (task->regions.empty())
        return;

    queuedSpectrogramTasks.push_back (std::move (task));
    startNextSpectrogramTask();
}

// Starts at most one task per call. It is called again when a task is queued, when finished ones
// are removed and when the host gives back sample access.
void LyraxDocumentController::startNextSpectrogramTask()
{
    if (runningSpectrogramTasks.size() >= maximumRunningSpectrogramTasks || queuedSpectrogramTasks.empty()
        || isHostEditingDocument())
        return;

    // Only the head of the queue may start; while its audio cannot be read, the tasks
    // behind it wait too.
    auto& next = queuedSpectrogramTasks.front();
    if (! std::all_of (next->regions.begin(), next->regions.end(),
                       [] (const arakit::PlaybackRegion* region) { return sourceOf (*region).isSampleAccessEnabled(); }))
        return;

    try
    {
        // The task is moved to the running list only after this call, so if it throws, the task
        // keeps its place at the head of the queue.
        next->startAnalysis (taskLauncher);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("The spectrogram of track '" + next->trackKey
                                  + "' could not be started and waits for the next try: " + juce::String (e.what()));
        return;
    }

    // The move leaves a null pointer at the head of the queue, which must be erased before
    // anything else goes through the list. The listeners are therefore told only afterwards.
    runningSpectrogramTasks.push_back (std::move (next));
    queuedSpectrogramTasks.erase (queuedSpectrogramTasks.begin());

    if (auto* sequence = runningSpectrogramTasks.back()->regionSequence)
    {
        const auto trackName = lyrax::ara::TrackName (sequence);
        pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onJobAdded (spectrogramJob, trackName); });
    }

    m_checkForProcessCompletesTimer.startTimer (completionCheckMilliseconds);
}

void LyraxDocumentController::notifyRunningSpectrogramTaskEnded (const SpectrogramTask& task)
{
    if (task.regionSequence == nullptr)
        return;

    // The name is fetched before the call because a listener may remove the task while being
    // notified.
    const auto trackName = lyrax::ara::TrackName (task.regionSequence);
    pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onJobRemoved (spectrogramJob, trackName); });
}

// Returns whether a running or queued task was dropped. The change of sample access uses this to
// remember the source and schedule its spectrograms again later.
bool LyraxDocumentController::cancelSpectrogramTasksWithAudioSource (const arakit::AudioSource* source)
{
    bool removed = false;

    for (size_t i = 0; i < runningSpectrogramTasks.size();)
    {
        auto* task = runningSpectrogramTasks[i].get();
        if (! task->usesAudioSource (source))
        {
            ++i;
            continue;
        }

        task->cancelSynchronously();
        notifyRunningSpectrogramTaskEnded (*task);
        removed = true;

        // The listeners may have changed the list; find the task again.
        const auto found = std::find_if (runningSpectrogramTasks.begin(), runningSpectrogramTasks.end(),
                                         [task] (const auto& running) { return running.get() == task; });
        // If a listener has already removed the task, the pointer is only compared, not followed.
        // The index then stays, and the loop goes on with whatever now stands there.
        if (found != runningSpectrogramTasks.end())
        {
            i = static_cast<size_t> (found - runningSpectrogramTasks.begin());
            runningSpectrogramTasks.erase (found);
        }
    }

    const auto queuedBefore = queuedSpectrogramTasks.size();
    // Queued tasks go without a notification, since their job was never announced.
    queuedSpectrogramTasks.erase (std::remove_if (queuedSpectrogramTasks.begin(), queuedSpectrogramTasks.end(),
                                                  [source] (const auto& task) { return task->usesAudioSource (source); }),
                                  queuedSpectrogramTasks.end());

    return removed || queuedSpectrogramTasks.size() != queuedBefore;
}

//==============================================================================
void LyraxDocumentController::processAnyCompletedSpectrogramTasks()
{
    // During an editing cycle finished tasks stay in the list and are harvested by a later call.
    if (isHostEditingDocument() || runningSpectrogramTasks.empty())
        return;

    bool removed = false;
    for (size_t i = 0; i < runningSpectrogramTasks.size();)
    {
        auto* task = runningSpectrogramTasks[i].get();
        // Only a task that was started and is still working is left alone; one that was never
        // started is removed as well.
        if (task->wasStarted() && ! task->hasFinished())
        {
            ++i;
            continue;
        }

        // A cancelled task gives up its place without storing an image.
        if (! task->isCancelled())
            storeSpectrograms (*task);

        notifyRunningSpectrogramTaskEnded (*task);
        removed = true;

        const auto found = std::find_if (runningSpectrogramTasks.begin(), runningSpectrogramTasks.end(),
                                         [task] (const auto& running) { return running.get() == task; });
        if (found != runningSpectrogramTasks.end())
        {
            i = static_cast<size_t> (found - runningSpectrogramTasks.begin());
            runningSpectrogramTasks.erase (found);
        }
    }

    if (removed)
        startNextSpectrogramTask();
}

void LyraxDocumentController::storeSpectrograms (const SpectrogramTask& task)
{
    const auto trackName = task.regionSequence != nullptr ? lyrax::ara::TrackName (task.regionSequence) : juce::String();

    // Stops at the shorter of the two lists; a region without an image is skipped and the rest are
    // still stored.
    for (size_t i = 0; i < task.results.size() && i < task.regions.size(); ++i)
    {
        const auto& spectrogram = task.results[i];
        if (spectrogram == nullptr)
            continue;

        const auto& source = sourceOf (*task.regions[i]);
        // This entry is keyed by the source's persistent ID with an empty track name, so it
        // belongs to the audio and not to one clip.
        pitchModel.SetSpectrogramResultsForClip ({ source.getPersistentID().toStdString(), {}, 0, AnalysisKey::kSpectrogram },
                                                 spectrogram);

        // Every clip of the track that plays the audio gets a copy with its own name and
        // window; the copies share the image.
        for (auto* region : getPlaybackRegionsContainingAudioSource (task.regionSequence, &source))
        {
            const auto clipId = uidManager.GetId (region);
            auto copy = std::make_shared<SpectrogramGaborator> (*spectrogram);
            copy->SetName (trackName + "|" + clipId + ":spec");
            // A region at 8 s lasting 3 s, playing its modification from 1 s for 3 s, gets the
            // window 8 to 11 and the subsection 1 to 4.
            copy->SetStartEndTime (region->getStartInPlaybackTime(),
                                   region->getStartInPlaybackTime() + region->getDurationInPlaybackTime());
            copy->SetSubsectionStartEndTime (region->getStartInAudioModificationTime(),
                                             region->getStartInAudioModificationTime()
                                                 + region->getDurationInAudioModificationTime());
            pitchModel.SetSpectrogramResultsForClip ({ clipId.toStdString(), trackName.toStdString(), 1, AnalysisKey::kSpectrogram },
                                                     copy);
        }
    }
}

//==============================================================================
void LyraxDocumentController::onRequestSpectrogramTrack (juce::String track)
{
    // Several sequences can answer to one name, and each gets its own request. The null region
    // asks for the whole track.
    for (auto* sequence : getRegionSequencesByName (track))
        startOrScheduleSpectrogramTask (sequence, nullptr);
}

void LyraxDocumentController::onRequestSpectrogramForClip (juce::String track, juce::String clip)
{
    // Requests for a clip are ignored while no editor is open; those for a track have no such
    // condition.
    if (! isEditorOpen())
        return;

    if (auto* region = uidManager.GetPlaybackRegionForId (clip, track, false))
        startOrScheduleSpectrogramTask (region->getRegionSequence(), region);
}
