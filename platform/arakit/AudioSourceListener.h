#pragma once

#include "platform/arakit/ContentUpdateScopes.h"

namespace arakit
{
class AudioSource;
class AudioModification;
struct AudioSourceProperties;

/** Notifications about an audio source. Every operation has an empty default. Called on
    the message thread, after the document controller. */
class AudioSourceListener
{
public:
    virtual ~AudioSourceListener() = default;

    /** The new properties are stored after this returns and before the "did" call. */
    virtual void willUpdateAudioSourceProperties (AudioSource*, const AudioSourceProperties& /* newProperties */) {}
    virtual void didUpdateAudioSourceProperties (AudioSource*) {}

    /** The host changed the source's content (its samples, or content it describes). */
    virtual void doUpdateAudioSourceContent (AudioSource*, ContentUpdateScopes) {}

    /** Sample access is about to change; the flag changes after this returns. When access
        is withdrawn, every read of the source must have returned before this returns. */
    virtual void willEnableAudioSourceSamplesAccess (AudioSource*, bool /* enable */) {}
    virtual void didEnableAudioSourceSamplesAccess (AudioSource*, bool /* enable */) {}

    virtual void willDeactivateAudioSourceForUndoHistory (AudioSource*, bool /* deactivate */) {}
    virtual void didDeactivateAudioSourceForUndoHistory (AudioSource*, bool /* deactivate */) {}

    virtual void didAddAudioModificationToAudioSource (AudioSource*, AudioModification*) {}
    virtual void willRemoveAudioModificationFromAudioSource (AudioSource*, AudioModification*) {}

    virtual void willDestroyAudioSource (AudioSource*) {}
};
} // namespace arakit
