#pragma once

#include "platform/arakit/ContentUpdateScopes.h"

namespace arakit
{
class AudioModification;
class PlaybackRegion;
struct AudioModificationProperties;

/** Notifications about an audio modification. Every operation has an empty default.
    Called on the message thread, after the document controller. */
class AudioModificationListener
{
public:
    virtual ~AudioModificationListener() = default;

    /** The new properties are stored after this returns and before the "did" call. */
    virtual void willUpdateAudioModificationProperties (AudioModification*, const AudioModificationProperties& /* newProperties */) {}
    virtual void didUpdateAudioModificationProperties (AudioModification*) {}

    /** The plug-in reported that the modification's content changed. */
    virtual void didUpdateAudioModificationContent (AudioModification*, ContentUpdateScopes) {}

    virtual void willDeactivateAudioModificationForUndoHistory (AudioModification*, bool /* deactivate */) {}
    virtual void didDeactivateAudioModificationForUndoHistory (AudioModification*, bool /* deactivate */) {}

    virtual void didAddPlaybackRegionToAudioModification (AudioModification*, PlaybackRegion*) {}

    /** Sent while the region is still in the modification. */
    virtual void willRemovePlaybackRegionFromAudioModification (AudioModification*, PlaybackRegion*) {}

    virtual void willDestroyAudioModification (AudioModification*) {}
};
} // namespace arakit
