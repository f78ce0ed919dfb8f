// The host's changes of an audio source's sample access, its deactivation for the undo
// history and its destruction: the transcription tasks and the source's readers follow,
// and the processing lock is held around a change of access.

#include "ara/LyraxDocumentController.h"

#include "playback/LyraxAraAudioSource.h"

#include <algorithm>

namespace
{
LyraxAraAudioSource* lyraxSource (arakit::AudioSource* source)
{
    return static_cast<LyraxAraAudioSource*> (source);
}
} // namespace

void LyraxDocumentController::willEnableAudioSourceSamplesAccess (arakit::AudioSource* source, bool enable)
{
    if (! enable && source != nullptr)
    {
        auto* ours = lyraxSource (source);

        // The running task stops reading the source and its read in flight, if any,
        // returns before the host takes access away; the task goes on when access
        // returns.
        const auto reader = std::find_if (runningAudioToMidiTasks.begin(), runningAudioToMidiTasks.end(),
                                          [source] (const auto& task) { return task->usesAudioSource (source); });
        if (reader != runningAudioToMidiTasks.end())
        {
            auto& task = **reader;
            std::unique_lock<std::mutex> lock (task.mutex);
            task.pausedSources.insert (ours);
            task.condition.wait (lock, [&] { return task.sourceBeingRead != ours; });
        }

        // The playback cache loader stops here first, once the playback caches exist.

        ours->destroyReaders();

        // The source's spectrogram tasks are cancelled here once they exist.
    }

    // Inside an editing cycle the lock is held already.
    if (! isHostEditingDocument())
        processingLock.enterWrite();
}

void LyraxDocumentController::didEnableAudioSourceSamplesAccess (arakit::AudioSource* source, bool enable)
{
    if (enable && source != nullptr)
    {
        auto* ours = lyraxSource (source);
        ours->ensureAudioToMidiReader();

        // Outside an editing cycle the source's playback cache is staged here first,
        // once the playback caches exist; inside one, the end of the cycle resumes the
        // reads.
        if (! isHostEditingDocument())
            resumeRunningTaskReadsOf (ours);

        // Spectrograms cancelled when access was withdrawn are scheduled again here once
        // the spectrogram tasks exist.
    }

    if (isHostEditingDocument())
        return;

    processingLock.exitWrite();

    if (enable)
    {
        // The source's cache loader starts here first, once the playback caches exist.
        startNextAudioToMidiTask();
        // The next spectrogram task starts here too once they exist.
    }
}

void LyraxDocumentController::resumeRunningTaskReadsOf (LyraxAraAudioSource* source)
{
    for (auto& task : runningAudioToMidiTasks)
    {
        {
            const std::lock_guard<std::mutex> lock (task->mutex);
            task->pausedSources.erase (source);
        }
        task->condition.notify_all();
    }
}

void LyraxDocumentController::didDeactivateAudioSourceForUndoHistory (arakit::AudioSource* source, bool deactivate)
{
    if (source == nullptr)
        return;

    auto* ours = lyraxSource (source);

    if (! deactivate)
    {
        ours->ensureAudioToMidiReader();
        // Outside an editing cycle the playback cache is staged and loaded here once the
        // playback caches exist.
        return;
    }

    cancelRunningAudioToMidiTasksWithAudioSource (source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (source, nullptr);

    // The cache loader stops here first, once the playback caches exist.
    ours->destroyReaders();

    // The source's spectrogram tasks are cancelled and its playback cache emptied here
    // once they exist.
}

void LyraxDocumentController::willDestroyAudioSource (arakit::AudioSource* source)
{
    if (source == nullptr)
        return;

    cancelRunningAudioToMidiTasksWithAudioSource (source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (source, nullptr);

    // The cache loader stops here first, once the playback caches exist.
    lyraxSource (source)->destroyReaders();

    // The source's spectrogram tasks are cancelled here once they exist.
}
