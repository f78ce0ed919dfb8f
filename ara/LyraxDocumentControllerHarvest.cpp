// The harvest of finished transcription tasks: every clip that plays an analysed audio
// source gets its own copy of the results, positioned and coloured for it, and the host
// hears that its notes changed. Also the host's side of notes edited later.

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
// Notes of results other than drums are moved this much earlier (seconds).
constexpr float nonDrumTimeShift = -0.048f;

// Perceived brightness (0 to 255) below which a clip colour is replaced.
constexpr int darkestClipBrightness = 40;

// Only the notes changed: signal, timing, tuning and harmonics remain.
constexpr arakit::ContentUpdateScopes notesChanged { 0x1du };

// A name that is listed with a null matrix counts as missing, just like one that is not listed.
bool hasMatrix (const AAudioToPitch::OutputResults& results, const std::string& name)
{
    const auto found = results.activations.find (name);
    return found != results.activations.end() && found->second != nullptr;
}

// The lists are static because a reference to them is returned; drum results need two matrices,
// others one.
const std::vector<std::string>& matricesOf (const AAudioToPitch::OutputResults& results)
{
    static const std::vector<std::string> drum { "onset", "velocity" };
    static const std::vector<std::string> other { "note" };
    return results.isDrumResult ? drum : other;
}

// Results have to pass this before makeClipResults, which fetches the same names with at() and
// would throw if one were missing.
bool hasNeededMatrices (const AAudioToPitch::OutputResults& results)
{
    const auto& names = matricesOf (results);
    return std::all_of (names.begin(), names.end(), [&] (const std::string& name) { return hasMatrix (results, name); });
}
} // namespace

// Goes through the running tasks, stores the results of those that ended for each clip concerned,
// removes these tasks and then lets the next one start.
void LyraxDocumentController::processAnyCompletedAudioToMidiTasks()
{
    // While the host is editing nothing is harvested; finished tasks stay in the list for a later
    // call.
    if (isHostEditingDocument())
        return;

    // The index moves on only past tasks that are still running. Removing a task brings the next
    // one to the same index.
    for (size_t i = 0; i < runningAudioToMidiTasks.size();)
    {
        auto* task = runningAudioToMidiTasks[i].get();
        // A task that was never started does not count as running, so it goes on to the removal
        // below.
        if (task->wasStarted() && ! task->hasFinished())
        {
            ++i;
            continue;
        }

        const auto trackName = task->regionSequence != nullptr ? lyrax::ara::TrackName (task->regionSequence) : juce::String();
        const auto trackIndex = pitchModel.GetIndexOfGroup (trackName);
        // Results count only if the track still exists and is still set to the algorithm that made
        // them. Upper and lower case do not matter in the comparison.
        const bool current = trackIndex >= 0
                             && pitchModel.getGroupPropertyString (trackIndex, IDs::PitchAlgoName)
                                    .equalsIgnoreCase (juce::String (task->algorithmName));
        const bool wholeTrack = task->playbackRegion == nullptr;

        if (! task->isCancelled() && current)
        {
            // Result n belongs to audio range n, so the shorter of the two lists sets the limit.
            for (size_t range = 0; range < task->results.size() && range < task->audioRanges.size(); ++range)
            {
                const auto& entry = task->results[range];
                if (entry == nullptr || entry->notes == nullptr || ! hasNeededMatrices (*entry))
                    continue;

                // Takes the results out of the task, which leaves the entry above empty; from here
                // on only the local one may be used.
                const auto taskResults = std::move (task->results[range]);
                const auto* source = task->audioRanges[range].audioSource;

                // One source can be played by several regions of the track, and each gets its own
                // notes with its own times and colour.
                for (auto* region : getPlaybackRegionsContainingAudioSource (task->regionSequence, source))
                {
                    const auto clipId = uidManager.GetId (region);
                    SetPitchNoteResultsForClip (clipId.toStdString(), trackName.toStdString(),
                                                makeClipResults (*taskResults, *region),
                                                PitchModel::NoteResultsOrigin::Analysed, {});

                    // Only a task for the whole track announces a new analysis, and it does so
                    // after the results are stored, so listeners can already read them.
                    if (wholeTrack)
                    {
                        const auto layerName = trackName + "|" + clipId;
                        pitchModel.getListeners().call ([&] (PitchModel::Listener& listener) { listener.onPitchNotesReanalyzed (layerName); });
                    }

                    notifyAudioModificationContentChanged (&region->getAudioModification(),
                                                           arakit::ContentUpdateScopes::everythingIsAffected());
                    notifyPlaybackRegionContentChanged (region, notesChanged);
                }
            }
        }
        else if (! task->isCancelled())
        {
            juce::Logger::writeToLog ("Discarding stale audio-to-MIDI results for track '" + trackName + "' from algorithm '"
                                      + juce::String (task->algorithmName) + "'");
        }

        // The task is still in the list here and so still alive; it must not be erased before this
        // call.
        notifyRunningAudioToMidiTaskEnded (*task);

        // The model's listeners may have changed the list; find the task again.
        const auto found = std::find_if (runningAudioToMidiTasks.begin(), runningAudioToMidiTasks.end(),
                                         [task] (const auto& running) { return running.get() == task; });
        if (found != runningAudioToMidiTasks.end())
        {
            // If the task was at index 2 and a listener removed the one at 0, it is now found at
            // 1. The loop goes on from 1, where the following task lands after the erase, so none
            // is skipped.
            i = static_cast<size_t> (found - runningAudioToMidiTasks.begin());
            runningAudioToMidiTasks.erase (found);
        }
    }

    startNextAudioToMidiTask();
}

// Builds the results for one clip: shared matrices, copied notes, and times and colour taken from
// the region. The task's results stay unchanged, so they can serve the next region too.
std::shared_ptr<AAudioToPitch::OutputResults> LyraxDocumentController::makeClipResults (
    const AAudioToPitch::OutputResults& taskResults, const arakit::PlaybackRegion& region) const
{
    auto clip = std::make_shared<AAudioToPitch::OutputResults>();

    // The matrices are shared: every clip of the audio reads the same ones.
    for (const auto& name : matricesOf (taskResults))
        clip->activations[name] = taskResults.activations.at (name);

    const float shift = taskResults.isDrumResult ? 0.0f : nonDrumTimeShift;
    clip->notes = std::make_shared<NoteEventList>();
    clip->notes->reserve (taskResults.notes->size());
    bool clamped = false;
    for (const auto& note : taskResults.notes->events)
    {
        // A deep copy, so that shifting or editing this clip's notes does not touch those of other
        // clips.
        auto copy = std::make_unique<NoteEvent> (*note);
        if (shift != 0.0f)
        {
            // Tests the start before it is overwritten. A note from 0.030 to 0.200 s would start
            // at -0.018 s, so it is set to 0 and ends at 0.152 s.
            clamped = clamped || copy->startSecs + shift < 0.0f;
            copy->startSecs = std::max (copy->startSecs + shift, 0.0f);
            copy->endSecs = std::max (copy->endSecs + shift, 0.0f);
        }
        clip->notes->events.push_back (std::move (copy));
    }
    // Notes clamped to 0 may now start together; the list is nobody else's yet.
    if (clamped)
        clip->notes->SortNoLock();

    clip->noteThreshold = taskResults.noteThreshold;
    clip->isDrumResult = taskResults.isDrumResult;
    clip->classThresholdsUsed = taskResults.classThresholdsUsed;
    clip->clipLengthSecs = taskResults.clipLengthSecs;
    clip->extraValue = taskResults.extraValue;
    clip->extraIndex = taskResults.extraIndex;

    // The results carry two ranges: where the clip lies on the timeline and which part of the
    // audio it plays. Both ends are start plus duration.
    clip->timelineStartSecs = region.getStartInPlaybackTime();
    clip->timelineEndSecs = region.getStartInPlaybackTime() + region.getDurationInPlaybackTime();
    clip->audioStartSecs = region.getStartInAudioModificationTime();
    clip->audioEndSecs = region.getStartInAudioModificationTime() + region.getDurationInAudioModificationTime();

    // The region's own colour wins, then the track's, then the default, which also replaces a
    // colour that is too dark.
    juce::Colour colour = defaultTrackColour();
    if (region.getColour().has_value())
        colour = colourFromHost (*region.getColour());
    else if (auto* sequence = region.getRegionSequence(); sequence != nullptr && sequence->getColour().has_value())
        colour = colourFromHost (*sequence->getColour());

    const double brightness = 0.587 * colour.getGreen() + 0.299 * colour.getRed() + 0.114 * colour.getBlue();
    if (static_cast<int> (brightness) < darkestClipBrightness)
        colour = defaultTrackColour();

    clip->clipColour = colour.getARGB();
    return clip;
}

// Passes an edit of the notes on to the host. Here the audio modification is reported with changed
// notes only, whereas a harvest reports it as changed in every respect.
void LyraxDocumentController::OnNotesChanged (juce::String& layerName)
{
    const auto parts = PitchModel::GetLayerNameParts (layerName);
    // The name must hold at least a track and a clip part, as both are needed to find the region;
    // they are passed on as clip first, then track.
    if (parts.size() < 2)
        return;

    auto* region = uidManager.GetPlaybackRegionForId (parts[1], parts[0], false);
    if (region == nullptr)
        return;

    notifyAudioModificationContentChanged (&region->getAudioModification(), notesChanged);
    notifyPlaybackRegionContentChanged (region, notesChanged);
}

// Gives null for a null region or one without a track, as well as for a clip without results, so
// callers check before reading the notes.
std::shared_ptr<AAudioToPitch::OutputResults> LyraxDocumentController::getResultsForPlaybackRegion (const arakit::PlaybackRegion* region)
{
    const auto layerName = GetPlaybackRegionCombinedNamed (region);
    if (layerName.empty())
        return {};
    return pitchModel.GetPitchNoteResultsForClip (juce::String (layerName));
}
