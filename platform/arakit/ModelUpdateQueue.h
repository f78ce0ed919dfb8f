#pragma once

#include "platform/arakit/ArakitTypes.h"
#include "platform/arakit/ContentUpdateScopes.h"
#include "platform/arakit/HostModelUpdateController.h"

#include <mutex>
#include <vector>

namespace arakit
{
class ModelObject;

/** What the plug-in has to tell its host at the host's next model update: the latest
    analysis progress of each audio source and the content changes of audio
    modifications and playback regions. Owned by the document controller.

    Progress may be reported from any thread; everything else runs on the message
    thread. Objects the host destroys are forgotten, so the host never hears of them.
*/
class ModelUpdateQueue
{
public:
    /** Keeps the latest state of the source; value is clamped to 0 .. 1. */
    void reportProgress (const ModelObject& audioSource, AnalysisProgressState state, float value);

    /** Adds a content change; a second change of a queued object combines its scopes. */
    void addAudioModificationChange (const ModelObject& modification, ContentUpdateScopes scopes);
    void addPlaybackRegionChange (const ModelObject& region, ContentUpdateScopes scopes);

    void forget (const ModelObject& object);

    /** Sends everything queued (progress first, then content changes in the order they
        were first queued) and empties the queue. Without a host controller the queue is
        only emptied. */
    void deliver (HostModelUpdateController* hostController);

private:
    struct Progress
    {
        const ModelObject* source;
        HostRef hostRef;
        AnalysisProgressState state;
        float value;
    };

    struct ContentChange
    {
        const ModelObject* object;
        HostRef hostRef;
        bool isPlaybackRegion;
        ContentUpdateScopes scopes;
    };

    void addContentChange (const ModelObject& object, bool isPlaybackRegion, ContentUpdateScopes scopes);

    std::mutex progressLock;
    std::vector<Progress> progress;
    std::vector<ContentChange> contentChanges;
};
} // namespace arakit
