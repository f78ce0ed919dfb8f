// The host's changes of an audio source: its properties and content, its sample access,
// its deactivation for the undo history and its destruction. The analysis tasks and the
// source's readers follow, and the processing lock is held around a change of access.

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

void LyraxDocumentController::willUpdateAudioSourceProperties (arakit::AudioSource* source,
                                                               const arakit::AudioSourceProperties& newProperties)
{
    if (source == nullptr)
        return;

    if (newProperties.sampleRate == source->getSampleRate() && newProperties.sampleCount == source->getSampleCount()
        && newProperties.channelCount == source->getChannelCount())
        return;

    // The playback cache is marked stale here first, once the playback caches exist.
    updateAudioSourceAfterContentOrAlgorithmChanged (source);
}

void LyraxDocumentController::doUpdateAudioSourceContent (arakit::AudioSource* source, arakit::ContentUpdateScopes scopes)
{
    if (source == nullptr || (! scopes.affectSamples() && ! scopes.affectNotes()))
        return;

    // When the samples changed, the playback cache is marked stale here first, once the
    // playback caches exist.

    juce::Logger::writeToLog (juce::String ("Host updated audio source content (samples: ")
                              + (scopes.affectSamples() ? "yes" : "no") + ", notes: " + (scopes.affectNotes() ? "yes" : "no")
                              + ") - invalidating analysis");

    updateAudioSourceAfterContentOrAlgorithmChanged (source);

    // Outside an editing cycle the changed samples are staged and loaded into the
    // playback cache here, once the playback caches exist.
}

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

        if (cancelSpectrogramTasksWithAudioSource (source))
            sourcesWithCancelledSpectrograms.insert (source);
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

        if (sourcesWithCancelledSpectrograms.erase (source) > 0)
            scheduleSpectrogramsOf (source);
    }

    if (isHostEditingDocument())
        return;

    processingLock.exitWrite();

    if (enable)
    {
        // The source's cache loader starts here first, once the playback caches exist.
        startNextAudioToMidiTask();
        startNextSpectrogramTask();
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

    sourcesWithCancelledSpectrograms.erase (source);
    cancelRunningAudioToMidiTasksWithAudioSource (source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (source, nullptr);

    // The cache loader stops here first, once the playback caches exist.
    ours->destroyReaders();
    cancelSpectrogramTasksWithAudioSource (source);

    // The playback cache is emptied here once the playback caches exist.
}

void LyraxDocumentController::willDestroyAudioSource (arakit::AudioSource* source)
{
    if (source == nullptr)
        return;

    sourcesWithCancelledSpectrograms.erase (source);
    cancelRunningAudioToMidiTasksWithAudioSource (source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (source, nullptr);

    // The cache loader stops here first, once the playback caches exist.
    lyraxSource (source)->destroyReaders();
    cancelSpectrogramTasksWithAudioSource (source);
}
