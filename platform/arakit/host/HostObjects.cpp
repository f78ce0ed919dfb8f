/*
 * Numbers the simulated host's objects and tells whether a reference still names a live object of
 * the expected kind. Entries are flagged when their object is destroyed but not erased, which is
 * how a late use can be told from a reference that never existed. One mutex guards the map and the
 * counter.
 */
#include "platform/arakit/host/HostObjects.h"

namespace arakit::host
{
HostObjects::HostObjects (ContractChecker& contractChecker)
    : checker (contractChecker)
{}

HostRef HostObjects::add (Kind kind)
{
    const std::lock_guard<std::mutex> guardLock (lock);
    // Numbers start at 1 and are not reused, so 0 stays free to mean no object. The first three
    // objects get 1, 2 and 3, even if 1 was destroyed in between.
    const auto ref = nextRef++;
    entries[ref] = { kind, false };
    return ref;
}

// An unknown reference is ignored without a report.
void HostObjects::markDestroyed (HostRef ref)
{
    const std::lock_guard<std::mutex> guardLock (lock);
    const auto it = entries.find (ref);
    if (it != entries.end())
        it->second.destroyed = true;
}

bool HostObjects::checkLive (HostRef ref, Kind kind, const juce::String& call) const
{
    juce::String problem;
    {
        const std::lock_guard<std::mutex> guardLock (lock);
        const auto it = entries.find (ref);
        // The kind is tested before the destroyed flag. If 3 is an audio source, naming it as a
        // playback region is reported as never made, whether or not the source still lives.
        if (it == entries.end() || it->second.kind != kind)
            problem = call + " named " + describe (kind) + " " + juce::String (ref) + ", which the host never made.";
        else if (it->second.destroyed)
            problem = call + " used " + describe (kind) + " " + juce::String (ref) + " after it was destroyed.";
    }

    if (problem.isEmpty())
        return true;

    // The message is built under the lock but reported after its release, so the checker never
    // runs while the register is locked.
    checker.report (problem);
    return false;
}

juce::String HostObjects::describe (Kind kind)
{
    switch (kind)
    {
        case Kind::musicalContext:
            return "musical context";
        case Kind::regionSequence:
            return "region sequence";
        case Kind::audioSource:
            return "audio source";
        case Kind::audioModification:
            return "audio modification";
        case Kind::playbackRegion:
            return "playback region";
        case Kind::audioReader:
            return "audio reader";
        case Kind::contentReader:
            return "content reader";
        case Kind::archive:
            return "archive";
    }
    return "object";
}
} // namespace arakit::host
