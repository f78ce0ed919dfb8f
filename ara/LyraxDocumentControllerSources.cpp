// The host's changes of an audio source: its properties and content, its sample access,
// its deactivation for the undo history and its destruction. The analysis tasks, the
// source's readers and its playback cache follow, and the processing lock is held around
// a change of access. Also the audio modifications' changes that alter which regions a
// source's playback cache must hold.

#include "ara/LyraxDocumentController.h"

#include "platform/arakit/AudioModification.h"
#include "playback/LyraxAraAudioSource.h"

#include <algorithm>

namespace
{
LyraxAraAudioSource* lyraxSource (arakit::AudioSource* source)
{
    return static_cast<LyraxAraAudioSource*> (source);
}

void markPlaybackCacheStale (arakit::AudioModification* modification)
{
    if (modification != nullptr)
        lyraxSource (&modification->getAudioSource())->playbackCacheStale = true;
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

    lyraxSource (source)->invalidatePlaybackSamples();
    updateAudioSourceAfterContentOrAlgorithmChanged (source);
}

void LyraxDocumentController::doUpdateAudioSourceContent (arakit::AudioSource* source, arakit::ContentUpdateScopes scopes)
{
    if (source == nullptr || (! scopes.affectSamples() && ! scopes.affectNotes()))
        return;

    auto* ours = lyraxSource (source);
    if (scopes.affectSamples())
        ours->invalidatePlaybackSamples();

    juce::Logger::writeToLog (juce::String ("Host updated audio source content (samples: ")
                              + (scopes.affectSamples() ? "yes" : "no") + ", notes: " + (scopes.affectNotes() ? "yes" : "no")
                              + ") - invalidating analysis");

    updateAudioSourceAfterContentOrAlgorithmChanged (source);

    // Inside an editing cycle its end stages and starts the cache.
    if (scopes.affectSamples() && ! isHostEditingDocument())
    {
        ours->stagePlaybackCache();
        ours->cacheLoader.start();
    }
}

void LyraxDocumentController::didAddPlaybackRegionToAudioModification (arakit::AudioModification* modification,
                                                                       arakit::PlaybackRegion*)
{
    markPlaybackCacheStale (modification);
}

void LyraxDocumentController::willRemovePlaybackRegionFromAudioModification (arakit::AudioModification* modification,
                                                                             arakit::PlaybackRegion*)
{
    markPlaybackCacheStale (modification);
}

void LyraxDocumentController::didDeactivateAudioModificationForUndoHistory (arakit::AudioModification* modification, bool)
{
    markPlaybackCacheStale (modification);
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

        // No preparation worker may read through the playback reader any more.
        ours->stopPlaybackCache();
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

        // Outside an editing cycle the source's playback cache is staged now; inside one,
        // the end of the cycle stages it and resumes the reads.
        if (! isHostEditingDocument())
        {
            ours->stagePlaybackCache();
            resumeRunningTaskReadsOf (ours);
        }

        if (sourcesWithCancelledSpectrograms.erase (source) > 0)
            scheduleSpectrogramsOf (source);
    }

    if (isHostEditingDocument())
        return;

    processingLock.exitWrite();

    if (enable)
    {
        if (source != nullptr)
            lyraxSource (source)->cacheLoader.start();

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
        if (! isHostEditingDocument())
        {
            ours->stagePlaybackCache();
            ours->cacheLoader.start();
        }
        return;
    }

    sourcesWithCancelledSpectrograms.erase (source);
    cancelRunningAudioToMidiTasksWithAudioSource (source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (source, nullptr);

    ours->stopPlaybackCache();
    ours->destroyReaders();
    cancelSpectrogramTasksWithAudioSource (source);

    // The loader is stopped once more after the spectrogram tasks; an inactive source
    // keeps no samples in memory.
    ours->stopPlaybackCache();
    ours->playbackCache.empty();
}

void LyraxDocumentController::willDestroyAudioSource (arakit::AudioSource* source)
{
    if (source == nullptr)
        return;

    sourcesWithCancelledSpectrograms.erase (source);
    cancelRunningAudioToMidiTasksWithAudioSource (source, nullptr);
    removeQueuedAudioToMidiTasksWithAudioSource (source, nullptr);

    lyraxSource (source)->stopPlaybackCache();
    lyraxSource (source)->destroyReaders();
    cancelSpectrogramTasksWithAudioSource (source);
}
