// NonAraGlobalState: scheduling the analysis tasks and harvesting their results.

#include "nonara/NonAraGlobalState.h"

#include "analysis/SpectrogramGaborator.h"
#include "model/core/Identifiers.h"
#include "model/core/NoteEventList.h"

#include <onnxruntime_c_api.h>

#include <mutex>
#include <system_error>

namespace
{
// The job kinds given to listeners. cancelAndRemoveRunningTasks writes the same two texts out
// itself, so a change here has to be made there as well, or a job's removal would carry another
// kind than its start.
const juce::String kAudioToMidiJob = "AudioToMidi";
const juce::String kSpectrogramJob = "Spectrogram";
const juce::String kMissingFileTitle = "Capture Audio file not found";
const juce::String kMissingFileForMidi =
    "The original Captured audio file is not found, you need to re-capture the audio to in order to compute midi.";
const juce::String kMissingFileForSpectrogram =
    "The original Captured audio file is not found, you need to re-capture the audio to show the spectrogram.";

// Called for each transcription request that gets as far as making a task, but logs only the first
// time. A missing API base or version text is logged as an empty version.
void logOnnxRuntimeVersionOnce()
{
    static std::once_flag logged;
    std::call_once (logged, [] {
        const auto* base = OrtGetApiBase();
        const char* version = base != nullptr ? base->GetVersionString() : nullptr;
        juce::Logger::writeToLog ("ONNX Runtime version: " + juce::String (version != nullptr ? version : ""));
    });
}

// Tells every listener that a job was added or removed; `notification` chooses which. The track is
// read from the task, so the task must still exist when this is called.
template <typename Task>
void notifyJob (PitchModel& model, void (PitchModel::Listener::*notification) (const juce::String, const juce::String),
                const juce::String& kind, const Task& task)
{
    const auto track = task.getTrack();
    model.getListeners().call ([&] (PitchModel::Listener& l) { (l.*notification) (kind, track); });
}
} // namespace

//==============================================================================
std::vector<juce::File> NonAraGlobalState::resolveCaptureFiles (const juce::String& track, const juce::String& clip)
{
    // A refused clip name still gives one entry, an empty file, which allExist then reports as
    // missing.
    if (clip.isNotEmpty())
        return { getCaptureFile (clip) };

    std::vector<juce::File> files;
    for (const auto& layerName : GetClipNamesForTrack (track))
    {
        // "Drums|take1.wav" splits into the track and the file name. A layer name that does not
        // give exactly two parts adds no file.
        const auto parts = juce::StringArray::fromTokens (layerName, "|", "");
        if (parts.size() == 2)
            files.push_back (getCaptureFile (parts[1]));
    }
    return files;
}

bool NonAraGlobalState::allExist (const std::vector<juce::File>& files)
{
    // True for an empty list, so a track without clips brings up no warning; the callers test for
    // that case themselves.
    return std::all_of (files.begin(), files.end(), [] (const juce::File& file) {
        return file != juce::File() && file.existsAsFile();
    });
}

void NonAraGlobalState::showMissingFileWarning (const juce::String& message)
{
    // The box is shown asynchronously and held by the member, as this method returns while it is
    // still open. No callback is given, because nothing depends on the answer.
    m_warningBox = lyrax::showScopedAsync (
        lyrax::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, TRANS (kMissingFileTitle), message, "Ok"), nullptr);
}

void NonAraGlobalState::startCompletionTimer()
{
    // Called after each task start. The harvest does not stop the timer, the destructor does; a
    // tick without running tasks just passes over empty lists.
    m_checkForProcessCompletesTimer.startTimer (kHarvestIntervalMilliseconds);
}

//==============================================================================
AudioToMidiTask_NonAra* NonAraGlobalState::getRunningAudioToMidiTask (const juce::String& track,
                                                                      const juce::String& clip,
                                                                      const std::string& algorithm)
{
    // The list keeps ownership. The pointer holds until the task is harvested or cancelled.
    for (auto& task : m_runningAudioToMidiTasks)
        if (task->matches (track, clip, algorithm))
            return task.get();
    return nullptr;
}

AudioToMidiTask_NonAra* NonAraGlobalState::getQueuedAudioToMidiTask (const juce::String& track,
                                                                     const juce::String& clip,
                                                                     const std::string& algorithm)
{
    // A task found here keeps its address when it moves to the running list, since only the owning
    // pointer is moved.
    for (auto& task : m_queuedAudioToMidiTasks)
        if (task->matches (track, clip, algorithm))
            return task.get();
    return nullptr;
}

// Queues a transcription of one clip, or of the whole track for an empty clip, and starts it at
// once when none is running. The algorithm, sensitivity and thresholds are read now, so later
// changes in the model do not reach a task that waits; one whose algorithm no longer fits is
// removed by the next request for its track, or discarded at the harvest.
void NonAraGlobalState::startOrScheduleAudioToMidiTask (const juce::String& track, const juce::String& clip)
{
    const auto index = pitchModel.GetIndexOfGroup (track);
    if (index < 0)
        return;

    const auto algorithm = pitchModel.getGroupPropertyString (index, IDs::PitchAlgoName).toStdString();
    // Compared without regard to case, the same way the harvest decides whether a result is still
    // current.
    const auto sameAlgorithm = [&algorithm] (const AudioToMidiTask_NonAra& task) {
        return juce::String (task.getAlgorithmName()).equalsIgnoreCase (juce::String (algorithm));
    };

    // Tasks made with another algorithm would only be discarded when harvested.
    m_queuedAudioToMidiTasks.remove_if (
        [&] (const auto& task) { return task->getTrack() == track && ! sameAlgorithm (*task); });

    // Checked after the outdated tasks have left the queue. A running task with the old algorithm
    // is not stopped; its results are discarded when it finishes.
    if (getRunningAudioToMidiTask (track, clip, algorithm) != nullptr
        || getQueuedAudioToMidiTask (track, clip, algorithm) != nullptr)
        return;

    // A whole-track task covers the clip tasks of the track that wait.
    if (clip.isEmpty())
        m_queuedAudioToMidiTasks.remove_if ([&] (const auto& task) {
            // Only waiting clip tasks go. One that already runs finishes and delivers its clip,
            // and the whole-track task analyses that clip again later.
            return task->getTrack() == track && ! task->isWholeTrack() && sameAlgorithm (*task);
        });

    // Stays empty for "derod" and for an algorithm without a registered profile. Otherwise it
    // holds a copy, so the task does not depend on the model's own profile.
    std::optional<InstrumentProfile> profile;
    if (! juce::String (algorithm).equalsIgnoreCase ("derod"))
        if (const auto* registered = pitchModel.GetInstrumentProfile (algorithm))
            profile = *registered;

    auto files = resolveCaptureFiles (track, clip);
    // One missing file stops the whole request: with three clips and one file deleted, none of the
    // three is analysed.
    if (! allExist (files))
    {
        showMissingFileWarning (kMissingFileForMidi);
        return;
    }

    // The group's NoteStart property serves as the algorithm's sensitivity.
    const auto sensitivity = pitchModel.getGroupPropertyFloat (index, IDs::NoteStart);
    auto task = std::make_unique<AudioToMidiTask_NonAra> (
        formatManager, track, clip.isEmpty(), std::move (files),
        m_makeAlgorithm (algorithm, sensitivity, pitchModel.GetDrumClassThresholds (index)), algorithm, profile,
        m_analysisOption);
    logOnnxRuntimeVersionOnce();

    // `files` was moved into the task, so the task has to be asked. The list is empty when a
    // whole-track request finds no clips.
    if (task->getFiles().empty())
        return;

    m_queuedAudioToMidiTasks.push_back (std::move (task));
    startNextAudioToMidiTask();
}

void NonAraGlobalState::startNextAudioToMidiTask()
{
    // One transcription runs at a time. A successful start fills the running list and ends the
    // loop, so it goes round again only after dropping a task.
    while (m_runningAudioToMidiTasks.empty() && ! m_queuedAudioToMidiTasks.empty())
    {
        auto& task = m_queuedAudioToMidiTasks.front();

        // A file that exists but cannot be read would hold the queue for ever: that task
        // is dropped and the next one gets its turn.
        if (const auto unreadable = task->openReaders())
        {
            juce::Logger::writeToLog ("The captured audio file " + unreadable->getFullPathName()
                                      + " cannot be opened, so its drum transcription is dropped.");
            showMissingFileWarning (kMissingFileForMidi);
            m_queuedAudioToMidiTasks.pop_front();
            continue;
        }

        // A task whose thread cannot start stays at the front of the queue. It is tried again at
        // the next call, which comes from a new request or from a harvest that removed a
        // transcription.
        try
        {
            task->startAnalysis();
        }
        catch (const std::exception& error)
        {
            juce::Logger::writeToLog ("The drum transcription of track " + task->getTrack()
                                      + " could not start a thread and waits: " + juce::String (error.what()));
            return;
        }

        // The move leaves an empty pointer at the front of the queue, so from here on the task is
        // reached through the running list.
        m_runningAudioToMidiTasks.push_back (std::move (task));
        m_queuedAudioToMidiTasks.pop_front();
        notifyJob (pitchModel, &PitchModel::Listener::onJobAdded, kAudioToMidiJob, *m_runningAudioToMidiTasks.back());
        startCompletionTimer();
    }
}

//==============================================================================
SpectrogramTask_NonAra* NonAraGlobalState::getRunningSpectrogramTask (const juce::String& track, const juce::String& clip)
{
    for (auto& task : m_runningSpectrogramTasks)
        if (task->matches (track, clip))
            return task.get();
    return nullptr;
}

void NonAraGlobalState::startOrScheduleSpectrogramTask (const juce::String& track, const juce::String& clip)
{
    if (getRunningSpectrogramTask (track, clip) != nullptr)
        return;

    const auto index = pitchModel.GetIndexOfGroup (track);
    if (index < 0)
        return;

    // Colour and group name are fixed when the request is made; the harvest sets the colour again
    // from the settings of that moment.
    const auto colour = juce::Colour::fromString (appSettings.GetMidiNoteColor());
    const auto groupName = pitchModel.getGroupPropertyString (index, IDs::GroupName);

    auto files = resolveCaptureFiles (track, clip);
    if (! allExist (files))
    {
        showMissingFileWarning (kMissingFileForSpectrogram);
        return;
    }
    // Tested before the move into the task, while the local list still holds the files.
    if (files.empty())
        return;

    m_queuedSpectrogramTasks.push_back (
        std::make_unique<SpectrogramTask_NonAra> (formatManager, track, std::move (files), groupName, colour));
    startNextSpectrogramTask();
}

void NonAraGlobalState::startNextSpectrogramTask()
{
    // Fills every free place: of seven requests five run and two wait, and those two start once a
    // harvest has removed two or more.
    while ((int) m_runningSpectrogramTasks.size() < kMaxRunningSpectrogramTasks && ! m_queuedSpectrogramTasks.empty())
    {
        auto& task = m_queuedSpectrogramTasks.front();

        if (const auto unreadable = task->openReaders())
        {
            juce::Logger::writeToLog ("The captured audio file " + unreadable->getFullPathName()
                                      + " cannot be opened, so its spectrogram is dropped.");
            showMissingFileWarning (kMissingFileForSpectrogram);
            m_queuedSpectrogramTasks.pop_front();
            continue;
        }

        try
        {
            task->startAnalysis();
        }
        catch (const std::exception& error)
        {
            juce::Logger::writeToLog ("The spectrogram of track " + task->getTrack()
                                      + " could not start a thread and waits: " + juce::String (error.what()));
            // Spectrograms started earlier in this loop keep running; the failed one keeps its
            // place at the front.
            return;
        }

        // `task` refers to the queue's front element, which pop_front destroys, so ownership is
        // taken into a local first.
        auto started = std::move (task);
        m_queuedSpectrogramTasks.pop_front();
        notifyJob (pitchModel, &PitchModel::Listener::onJobAdded, kSpectrogramJob, *started);
        m_runningSpectrogramTasks.push_back (std::move (started));
        startCompletionTimer();
    }
}

//==============================================================================
void NonAraGlobalState::harvestFinishedTasks()
{
    // Polls with isFinished and never waits for a task. Queued tasks start only after the loop,
    // and only if a place became free, so a newly started task is not visited in the same pass.
    bool removedAudioToMidi = false;
    for (auto task = m_runningAudioToMidiTasks.begin(); task != m_runningAudioToMidiTasks.end();)
    {
        if (! (*task)->isFinished())
        {
            ++task;
            continue;
        }
        // The results go into the model first, then listeners hear that the job is gone, and the
        // task is erased last because both steps read from it.
        harvestAudioToMidiTask (**task);
        notifyJob (pitchModel, &PitchModel::Listener::onJobRemoved, kAudioToMidiJob, **task);
        task = m_runningAudioToMidiTasks.erase (task);
        removedAudioToMidi = true;
    }
    if (removedAudioToMidi)
        startNextAudioToMidiTask();

    bool removedSpectrogram = false;
    for (auto task = m_runningSpectrogramTasks.begin(); task != m_runningSpectrogramTasks.end();)
    {
        if (! (*task)->isFinished())
        {
            ++task;
            continue;
        }
        harvestSpectrogramTask (**task);
        notifyJob (pitchModel, &PitchModel::Listener::onJobRemoved, kSpectrogramJob, **task);
        // erase returns the next task, so the loop does not advance the iterator here.
        task = m_runningSpectrogramTasks.erase (task);
        removedSpectrogram = true;
    }
    if (removedSpectrogram)
        startNextSpectrogramTask();
}

// Builds the results of one clip from an analysis, which it leaves unchanged. The activation
// matrices are shared with the analysis, the notes are copied one by one. Returns null, after
// logging, when a needed matrix is absent. The caller must have made sure that `analysed.notes` is
// not null.
std::shared_ptr<AAudioToPitch::OutputResults> NonAraGlobalState::makeClipResults (
    const AAudioToPitch::OutputResults& analysed, const AudioClip& clip, const juce::String& fileName)
{
    auto results = std::make_shared<AAudioToPitch::OutputResults>();

    // Gives null both for a name that is not there and for an entry that holds no matrix, so one
    // test covers the two cases.
    const auto matrix = [&analysed] (const char* name) -> std::shared_ptr<Block2d<float>> {
        const auto found = analysed.activations.find (name);
        return found != analysed.activations.end() ? found->second : nullptr;
    };

    if (analysed.isDrumResult)
    {
        auto onset = matrix ("onset");
        auto velocity = matrix ("velocity");
        // A drum result needs both matrices; one alone is refused. A pitched result needs only
        // "note".
        if (onset == nullptr || velocity == nullptr)
        {
            juce::Logger::writeToLog ("Drum analysis did not return onset and velocity activations for: " + fileName);
            return {};
        }
        results->activations["onset"] = std::move (onset);
        results->activations["velocity"] = std::move (velocity);
    }
    else
    {
        auto note = matrix ("note");
        if (note == nullptr)
        {
            juce::Logger::writeToLog ("Pitch analysis did not return note activations for: " + fileName);
            return {};
        }
        results->activations["note"] = std::move (note);
    }

    results->noteThreshold = analysed.noteThreshold;
    results->classThresholdsUsed = analysed.classThresholdsUsed;
    results->isDrumResult = analysed.isDrumResult;
    results->clipLengthSecs = analysed.clipLengthSecs;
    results->extraValue = analysed.extraValue;
    results->extraIndex = analysed.extraIndex;
    // The clip's place is read now, at the harvest. A clip from 10 to 14 on the timeline gets the
    // audio range 0 to 4, because a capture file is used from its beginning.
    results->timelineStartSecs = clip.start;
    results->timelineEndSecs = clip.end;
    results->audioStartSecs = 0.0;
    results->audioEndSecs = clip.end - clip.start;
    // getHexValue32 returns a signed int; the cast turns a colour with its top bit set, such as
    // ffa00000, back into the unsigned value.
    results->clipColour = (uint32_t) appSettings.GetMidiNoteColor().getHexValue32();

    results->notes = std::make_shared<NoteEventList>();
    results->notes->reserve (analysed.notes->events.size());
    for (const auto& note : analysed.notes->events)
    {
        // Copied because the shift below must not alter the analysed note.
        auto copy = std::make_unique<NoteEvent> (*note);
        if (! analysed.isDrumResult)
        {
            // A note from 1.000 to 1.500 moves to 0.952 to 1.452. Near the start the times stop at
            // 0, so 0.020 to 0.300 becomes 0 to 0.252, and a note that ends before 0.048 is kept
            // with no length.
            copy->startSecs = std::max (0.0f, copy->startSecs - kPitchedNoteLeadSeconds);
            copy->endSecs = std::max (0.0f, copy->endSecs - kPitchedNoteLeadSeconds);
        }
        results->notes->events.push_back (std::move (copy));
    }
    return results;
}

void NonAraGlobalState::harvestAudioToMidiTask (AudioToMidiTask_NonAra& task)
{
    // A track that was removed meanwhile has a negative index and so counts as not current.
    const auto& track = task.getTrack();
    const auto index = pitchModel.GetIndexOfGroup (track);
    const auto current = index >= 0
                         && pitchModel.getGroupPropertyString (index, IDs::PitchAlgoName)
                                .equalsIgnoreCase (juce::String (task.getAlgorithmName()));

    // Tested before the stale check, so a cancelled task ends without a log line.
    if (task.isCancelled())
        return;

    if (! current)
    {
        juce::Logger::writeToLog ("Discarding stale audio-to-MIDI results for track '" + track + "' from algorithm '"
                                  + juce::String (task.getAlgorithmName()) + "'");
        return;
    }

    const auto& results = task.getResults();
    // Results and files belong together by position; the loop ends with the shorter of the two
    // lists.
    for (size_t i = 0; i < results.size() && i < task.getFiles().size(); ++i)
    {
        const auto fileName = task.getFiles()[i].getFileName();
        const auto& analysed = results[i];

        if (analysed == nullptr || analysed->activations.empty() || analysed->notes == nullptr)
        {
            juce::Logger::writeToLog ("Audio to MIDI analysis completed but results are empty for track: " + track
                                      + ", audio file: " + fileName);
            // Skips just this clip; the others of a whole-track task are still delivered.
            continue;
        }

        // A clip's name is its file's name, which makes this lookup possible. Null means that the
        // clip was removed while the analysis ran.
        const auto clip = GetAudioClipData (track, fileName);
        if (clip == nullptr)
            continue;

        auto clipResults = makeClipResults (*analysed, *clip, fileName);
        if (clipResults == nullptr)
            continue;

        // Only logged. A result without notes is still stored, so the clip has its activations and
        // thresholds in the model.
        if (clipResults->notes->empty())
            juce::Logger::writeToLog ("Audio to MIDI analysis completed but no note events were generated for track: "
                                      + track + ", audio file: " + fileName);

        SetPitchNoteResultsForClip (track.toStdString(), fileName.toStdString(), clipResults,
                                    PitchModel::NoteResultsOrigin::Analysed);

        // Announced per clip and only for whole-track requests; a single clip's analysis just
        // stores its results.
        if (task.isWholeTrack())
        {
            const auto layerName = track + "|" + fileName;
            pitchModel.getListeners().call ([&layerName] (PitchModel::Listener& l) { l.onPitchNotesReanalyzed (layerName); });
        }
    }
}

void NonAraGlobalState::harvestSpectrogramTask (SpectrogramTask_NonAra& task)
{
    if (task.isCancelled())
        return;

    // Read again here, so a note colour changed during the analysis is the one that shows.
    const auto colour = juce::Colour::fromString (appSettings.GetMidiNoteColor());
    const auto& results = task.getResults();
    for (size_t i = 0; i < results.size() && i < task.getFiles().size(); ++i)
    {
        const auto& spectrogram = results[i];
        if (spectrogram == nullptr)
            continue;

        const auto clip = GetAudioClipData (task.getTrack(), task.getFiles()[i].getFileName());
        if (clip == nullptr)
            continue;

        // A clip from 10 to 14 gives the spectrogram that timeline range and, in the next call,
        // the subsection 0 to 4 of its own audio. Both are set before the model receives it.
        spectrogram->SetStartEndTime (clip->start, clip->end);
        spectrogram->SetSubsectionStartEndTime (0.0, clip->end - clip->start);
        spectrogram->SetBaseColor (colour);
        pitchModel.SetSpectrogramResultsForClip (spectrogram->GetName(), spectrogram);
    }
}
