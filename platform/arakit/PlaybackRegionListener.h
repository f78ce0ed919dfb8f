#pragma once

#include "platform/arakit/ContentUpdateScopes.h"

namespace arakit
{
class PlaybackRegion;
struct PlaybackRegionProperties;

/** Notifications about a playback region (a clip). Every operation has an empty
    default. Called on the message thread, after the document controller. */
class PlaybackRegionListener
{
public:
    virtual ~PlaybackRegionListener() = default;

    /** The new properties are stored after this returns and before the "did" call. */
    virtual void willUpdatePlaybackRegionProperties (PlaybackRegion*, const PlaybackRegionProperties& /* newProperties */) {}
    virtual void didUpdatePlaybackRegionProperties (PlaybackRegion*) {}

    /** The plug-in reported that the region's content changed. */
    virtual void didUpdatePlaybackRegionContent (PlaybackRegion*, ContentUpdateScopes) {}

    virtual void willDestroyPlaybackRegion (PlaybackRegion*) {}
};
} // namespace arakit
