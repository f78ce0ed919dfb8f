#pragma once

#include "platform/arakit/ArakitTypes.h"
#include "platform/arakit/ContentUpdateScopes.h"

namespace arakit
{
/** What the plug-in tells the host about its own model: analysis progress and changed
    content. Implemented by the host; the layer calls it only while the host runs a
    model update (DocumentController::notifyModelUpdates), on the message thread. */
class HostModelUpdateController
{
public:
    virtual ~HostModelUpdateController() = default;

    virtual void notifyAudioSourceAnalysisProgress (HostRef audioSource, AnalysisProgressState state, float value) = 0;
    virtual void notifyAudioModificationContentChanged (HostRef audioModification, ContentUpdateScopes scopes) = 0;
    virtual void notifyPlaybackRegionContentChanged (HostRef playbackRegion, ContentUpdateScopes scopes) = 0;
};
} // namespace arakit
