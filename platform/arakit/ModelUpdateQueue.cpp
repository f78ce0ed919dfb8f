/*
 * Collects analysis progress and content changes until the message thread delivers them to the
 * host in one go. Each list holds at most one entry per object, found by address, and a later
 * report updates that entry in place. The mutex guards only the progress list, which other threads
 * may fill; content changes rely on staying on the message thread.
 */
#include "platform/arakit/ModelUpdateQueue.h"

#include "platform/arakit/ModelObject.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <utility>

namespace arakit
{
void ModelUpdateQueue::reportProgress (const ModelObject& audioSource, AnalysisProgressState state, float value)
{
    // The host reference is copied in, so delivery need not touch the object. Values outside the
    // range are clamped, for example 1.3 becomes 1.0.
    const Progress entry { &audioSource, audioSource.getHostRef(), state, juce::jlimit (0.0f, 1.0f, value) };

    const std::lock_guard<std::mutex> lock (progressLock);
    const auto it = std::find_if (progress.begin(), progress.end(), [&] (const Progress& p) { return p.source == &audioSource; });
    // Reports of 0.2 and then 0.7 before a delivery leave one entry with 0.7, in its first
    // position.
    if (it != progress.end())
        *it = entry;
    else
        progress.push_back (entry);
}

void ModelUpdateQueue::addAudioModificationChange (const ModelObject& modification, ContentUpdateScopes scopes)
{
    addContentChange (modification, false, scopes);
}

void ModelUpdateQueue::addPlaybackRegionChange (const ModelObject& region, ContentUpdateScopes scopes)
{
    addContentChange (region, true, scopes);
}

void ModelUpdateQueue::addContentChange (const ModelObject& object, bool isPlaybackRegion, ContentUpdateScopes scopes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto it = std::find_if (contentChanges.begin(), contentChanges.end(),
                                  [&] (const ContentChange& c) { return c.object == &object; });
    if (it != contentChanges.end())
        it->scopes = it->scopes + scopes;
    else
        contentChanges.push_back ({ &object, object.getHostRef(), isPlaybackRegion, scopes });
}

// Must run before the object's address can be reused; otherwise a new object there would match the
// old entry and inherit its host reference.
void ModelUpdateQueue::forget (const ModelObject& object)
{
    {
        const std::lock_guard<std::mutex> lock (progressLock);
        progress.erase (std::remove_if (progress.begin(), progress.end(), [&] (const Progress& p) { return p.source == &object; }),
                        progress.end());
    }

    contentChanges.erase (std::remove_if (contentChanges.begin(), contentChanges.end(),
                                          [&] (const ContentChange& c) { return c.object == &object; }),
                          contentChanges.end());
}

void ModelUpdateQueue::deliver (HostModelUpdateController* hostController)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<Progress> progressToSend;
    {
        // The lock covers only the swap, so reporting threads don't wait on host calls, and a
        // report made during one doesn't deadlock.
        const std::lock_guard<std::mutex> lock (progressLock);
        progressToSend.swap (progress);
    }

    // Emptied before the host is called, so a change added during a callback waits for the next
    // delivery instead of altering the list being walked.
    const auto changesToSend = std::exchange (contentChanges, {});

    if (hostController == nullptr)
        return;

    for (const auto& p : progressToSend)
        hostController->notifyAudioSourceAnalysisProgress (p.hostRef, p.state, p.value);

    for (const auto& c : changesToSend)
    {
        if (c.isPlaybackRegion)
            hostController->notifyPlaybackRegionContentChanged (c.hostRef, c.scopes);
        else
            hostController->notifyAudioModificationContentChanged (c.hostRef, c.scopes);
    }
}
} // namespace arakit
