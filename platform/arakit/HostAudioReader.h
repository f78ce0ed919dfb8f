#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <juce_core/juce_core.h>

namespace arakit
{
class AudioSource;
class HostAudioAccessController;

/** A reader of an audio source's samples (32-bit float) through the host.

    Create it on the message thread while the host allows sample access to the source,
    and destroy it before the source is destroyed (destroying it tells the host). Read
    it from any one thread at a time, and only while sample access is enabled: when the
    host is about to withdraw access, every read must have returned before the
    plug-in's willEnableAudioSourceSamplesAccess returns.
*/
class HostAudioReader
{
public:
    explicit HostAudioReader (const AudioSource& source);
    ~HostAudioReader();
    HostAudioReader (const HostAudioReader&) = delete;
    HostAudioReader& operator= (const HostAudioReader&) = delete;

    const AudioSource& getAudioSource() const noexcept { return source; }

    /** Whether the host gave a reader; reads of a reader without one fail. */
    bool isValid() const noexcept { return hostReader != 0; }

    /** Reads samplesPerChannel samples from samplePosition into one float buffer per
        channel of the source. Returns false when the host could not deliver them. */
    bool readAudioSamples (juce::int64 samplePosition, juce::int64 samplesPerChannel, void* const* buffers) const;

private:
    const AudioSource& source;
    HostAudioAccessController& host;
    HostRef hostReader;
};
} // namespace arakit
