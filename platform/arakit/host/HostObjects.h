#pragma once

#include "platform/arakit/ArakitTypes.h"
#include "platform/arakit/host/ContractChecker.h"

#include <map>
#include <mutex>

namespace arakit::host
{
/** The simulated host's register of its own objects: it hands out their references and
    remembers which were destroyed, so that a plug-in naming a destroyed object is
    caught. Thread-safe. */
class HostObjects
{
public:
    enum class Kind
    {
        musicalContext,
        regionSequence,
        audioSource,
        audioModification,
        playbackRegion,
        audioReader,
        contentReader,
        archive
    };

    explicit HostObjects (ContractChecker& checker);

    /** A new reference for an object of the kind. */
    HostRef add (Kind kind);

    void markDestroyed (HostRef ref);

    /** Whether ref is a live object of the kind; otherwise reports the call as using an
        object that was destroyed or that never was one of that kind. */
    bool checkLive (HostRef ref, Kind kind, const juce::String& call) const;

    static juce::String describe (Kind kind);

private:
    struct Entry
    {
        Kind kind;
        bool destroyed;
    };

    ContractChecker& checker;
    mutable std::mutex lock;
    std::map<HostRef, Entry> entries;
    HostRef nextRef = 1;
};
} // namespace arakit::host
