/*
 * Keeps a list of the transport requests the plug-in makes, in the order they arrive. The three
 * request methods each fill in the fields their kind uses and pass the result to record, which
 * checks the thread and stores it. The mutex is needed because a request from a wrong thread is
 * stored too.
 */
#include "platform/arakit/host/HostPlaybackRequests.h"

namespace arakit::host
{
HostPlaybackRequests::HostPlaybackRequests (ContractChecker& contractChecker)
    : checker (contractChecker)
{}

// Returns a copy, so the caller can walk it while further requests arrive.
std::vector<PlaybackRequest> HostPlaybackRequests::getRequests() const
{
    const std::lock_guard<std::mutex> guardLock (lock);
    return requests;
}

void HostPlaybackRequests::clear()
{
    const std::lock_guard<std::mutex> guardLock (lock);
    requests.clear();
}

void HostPlaybackRequests::record (const PlaybackRequest& request, const juce::String& call)
{
    // The result is ignored on purpose: the check does not decide whether the request is kept.
    checker.checkMessageThread (call);
    const std::lock_guard<std::mutex> guardLock (lock);
    requests.push_back (request);
}

void HostPlaybackRequests::requestSetPlaybackPosition (double timePosition)
{
    record ({ PlaybackRequest::Kind::setPlaybackPosition, timePosition }, "requestSetPlaybackPosition");
}

void HostPlaybackRequests::requestSetCyclePosition (double startTime, double duration)
{
    record ({ PlaybackRequest::Kind::setCyclePosition, startTime, duration }, "requestSetCyclePosition");
}

void HostPlaybackRequests::requestEnableCycle (bool enable)
{
    record ({ PlaybackRequest::Kind::enableCycle, 0.0, 0.0, enable }, "requestEnableCycle");
}
} // namespace arakit::host
