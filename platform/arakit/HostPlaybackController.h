#pragma once

namespace arakit
{
/** The host's transport as the plug-in may steer it. Implemented by hosts that offer it;
    called on the message thread. Times are in seconds on the host's timeline. */
class HostPlaybackController
{
public:
    virtual ~HostPlaybackController() = default;

    virtual void requestSetPlaybackPosition (double timePosition) = 0;
    virtual void requestSetCyclePosition (double startTime, double duration) = 0;
    virtual void requestEnableCycle (bool enable) = 0;
};
} // namespace arakit
