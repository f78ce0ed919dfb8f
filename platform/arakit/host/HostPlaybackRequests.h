#pragma once

#include "platform/arakit/HostPlaybackController.h"
#include "platform/arakit/host/ContractChecker.h"

#include <mutex>
#include <vector>

namespace arakit::host
{
/** One request the plug-in made of the host's transport. */
struct PlaybackRequest
{
    enum class Kind
    {
        setPlaybackPosition,
        setCyclePosition,
        enableCycle
    };

    Kind kind;
    double time = 0.0;     // position, or cycle start (seconds)
    double duration = 0.0; // cycle length (seconds)
    bool enable = false;   // cycle on or off
};

/** The simulated host's transport controller: records the plug-in's requests (also
    those that break the rule that they come on the message thread). */
class HostPlaybackRequests : public HostPlaybackController
{
public:
    explicit HostPlaybackRequests (ContractChecker& checker);

    std::vector<PlaybackRequest> getRequests() const;
    void clear();

    void requestSetPlaybackPosition (double timePosition) override;
    void requestSetCyclePosition (double startTime, double duration) override;
    void requestEnableCycle (bool enable) override;

private:
    void record (const PlaybackRequest& request, const juce::String& call);

    ContractChecker& checker;
    mutable std::mutex lock;
    std::vector<PlaybackRequest> requests;
};
} // namespace arakit::host
