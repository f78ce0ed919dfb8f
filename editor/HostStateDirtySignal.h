#pragma once

/** How an editor view tells the host that the plug-in's saved state changed, so that the
    host saves it again. The plug-in processor implements it. Message thread. */
class HostStateDirtySignal
{
public:
    virtual ~HostStateDirtySignal() = default;

    virtual void SignalHostStateDirty() = 0;
};
