#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/AudioModificationListener.h"
#include "platform/arakit/ModelObject.h"
#include "platform/arakit/ModelProperties.h"

#include <atomic>
#include <vector>

namespace arakit
{
class AudioSource;

/** One version of an audio source as the plug-in may change it; playback regions play
    parts of it. Message thread only, except for the undo flag. */
class AudioModification : public ModelObject
{
public:
    AudioModification (AudioSource& audioSource, HostRef reference);

    AudioSource& getAudioSource() const noexcept { return owningSource; }

    const std::optional<juce::String>& getName() const noexcept { return hostProperties.name; }
    const juce::String& getPersistentID() const noexcept { return hostProperties.persistentID; }

    bool isDeactivatedForUndoHistory() const noexcept { return deactivatedForUndo.load(); }

    /** The modification's playback regions in the order the host created them. */
    const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept { return regionList; }

    void addListener (AudioModificationListener* listener) { listenerList.add (listener); }
    void removeListener (AudioModificationListener* listener) { listenerList.remove (listener); }

private:
    friend class DocumentController;

    AudioSource& owningSource;
    AudioModificationProperties hostProperties;
    std::atomic<bool> deactivatedForUndo { false };
    std::vector<PlaybackRegion*> regionList;
    lyrax::OrderedListenerList<AudioModificationListener> listenerList;
};
} // namespace arakit
