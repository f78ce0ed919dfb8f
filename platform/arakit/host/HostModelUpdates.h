#pragma once

#include "platform/arakit/HostModelUpdateController.h"
#include "platform/arakit/host/HostObjects.h"

#include <vector>

namespace arakit::host
{
/** One thing the plug-in told the host during a model update. */
struct ModelUpdateNotice
{
    enum class Kind
    {
        analysisProgress,
        audioModificationContent,
        playbackRegionContent
    };

    Kind kind;
    HostRef object;
    ContentUpdateScopes scopes;                                           // content notices
    AnalysisProgressState progressState = AnalysisProgressState::started; // progress notices
    float progressValue = 0.0f;
};

/** Records what the plug-in tells the simulated host in its model updates, checking
    that each notice comes on the message thread and names a live object. */
class HostModelUpdates : public HostModelUpdateController
{
public:
    HostModelUpdates (ContractChecker& checker, HostObjects& objects);

    const std::vector<ModelUpdateNotice>& getNotices() const noexcept { return notices; }
    void clear() { notices.clear(); }

    void notifyAudioSourceAnalysisProgress (HostRef audioSource, AnalysisProgressState state, float value) override;
    void notifyAudioModificationContentChanged (HostRef audioModification, ContentUpdateScopes scopes) override;
    void notifyPlaybackRegionContentChanged (HostRef playbackRegion, ContentUpdateScopes scopes) override;

private:
    bool check (HostRef object, HostObjects::Kind kind, const juce::String& call);

    ContractChecker& checker;
    HostObjects& objects;
    std::vector<ModelUpdateNotice> notices;
};
} // namespace arakit::host
