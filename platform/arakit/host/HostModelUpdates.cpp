/*
 * Takes the plug-in's model update notices, puts them through one common check and appends the
 * accepted ones to a list in order of arrival. The three notify methods differ only in the object
 * kind they require and the fields they fill. A notice that fails the check leaves no entry, so a
 * caller reading the list sees accepted notices only.
 */
#include "platform/arakit/host/HostModelUpdates.h"

namespace arakit::host
{
HostModelUpdates::HostModelUpdates (ContractChecker& contractChecker, HostObjects& hostObjects)
    : checker (contractChecker),
      objects (hostObjects)
{
}

bool HostModelUpdates::check (HostRef object, HostObjects::Kind kind, const juce::String& call)
{
    // The thread test comes first and short-circuits: a call it refuses is not looked up in the
    // register as well.
    return checker.checkMessageThread (call) && objects.checkLive (object, kind, call);
}

void HostModelUpdates::notifyAudioSourceAnalysisProgress (HostRef audioSource, AnalysisProgressState state, float value)
{
    if (check (audioSource, HostObjects::Kind::audioSource, "notifyAudioSourceAnalysisProgress"))
        notices.push_back ({ ModelUpdateNotice::Kind::analysisProgress, audioSource, {}, state, value });
}

void HostModelUpdates::notifyAudioModificationContentChanged (HostRef audioModification, ContentUpdateScopes scopes)
{
    if (check (audioModification, HostObjects::Kind::audioModification, "notifyAudioModificationContentChanged"))
        notices.push_back ({ ModelUpdateNotice::Kind::audioModificationContent, audioModification, scopes });
}

void HostModelUpdates::notifyPlaybackRegionContentChanged (HostRef playbackRegion, ContentUpdateScopes scopes)
{
    if (check (playbackRegion, HostObjects::Kind::playbackRegion, "notifyPlaybackRegionContentChanged"))
        notices.push_back ({ ModelUpdateNotice::Kind::playbackRegionContent, playbackRegion, scopes });
}
} // namespace arakit::host
