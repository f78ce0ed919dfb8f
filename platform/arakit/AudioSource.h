#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/AudioSourceListener.h"
#include "platform/arakit/ModelObject.h"
#include "platform/arakit/ModelProperties.h"

#include <atomic>
#include <vector>

namespace arakit
{
class Document;

/** A piece of the host's audio (a recording). Its samples are read through
    HostAudioReader, and only while sample access is enabled. The access and undo flags
    change between the matching "will" and "did" notifications. Message thread only,
    except for the two flags, which any thread may read. */
class AudioSource : public ModelObject
{
public:
    AudioSource (Document& document, HostRef reference);

    Document& getDocument() const noexcept { return owningDocument; }

    const std::optional<juce::String>& getName() const noexcept { return hostProperties.name; }
    const juce::String& getPersistentID() const noexcept { return hostProperties.persistentID; }
    juce::int64 getSampleCount() const noexcept { return hostProperties.sampleCount; }
    double getSampleRate() const noexcept { return hostProperties.sampleRate; }
    int getChannelCount() const noexcept { return hostProperties.channelCount; }
    bool merits64BitSamples() const noexcept { return hostProperties.merits64BitSamples; }

    /** Length in seconds (0 for a source without a usable sample rate). */
    double getDuration() const noexcept;

    bool isSampleAccessEnabled() const noexcept { return sampleAccessEnabled.load(); }
    bool isDeactivatedForUndoHistory() const noexcept { return deactivatedForUndo.load(); }

    /** The source's audio modifications in the order the host created them. */
    const std::vector<AudioModification*>& getAudioModifications() const noexcept { return modificationList; }

    void addListener (AudioSourceListener* listener) { listenerList.add (listener); }
    void removeListener (AudioSourceListener* listener) { listenerList.remove (listener); }

private:
    friend class DocumentController;

    Document& owningDocument;
    AudioSourceProperties hostProperties;
    std::atomic<bool> sampleAccessEnabled { false };
    std::atomic<bool> deactivatedForUndo { false };
    std::vector<AudioModification*> modificationList;
    lyrax::OrderedListenerList<AudioSourceListener> listenerList;
};
} // namespace arakit
