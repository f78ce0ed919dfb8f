#pragma once

#include "platform/arakit/ArakitTypes.h"

#include <juce_core/juce_core.h>

namespace arakit
{
/** The host's service for reading the samples of its audio sources.

    Implemented by the host. A reader may be created only while sample access to its
    audio source is enabled, must be destroyed before its audio source is destroyed, and
    may be read from any thread, but never from two threads at once.
*/
class HostAudioAccessController
{
public:
    virtual ~HostAudioAccessController() = default;

    /** A new reader over the given audio source (the host's reference of it); 0 when the
        host cannot make one. This system always asks for 32-bit float samples. */
    virtual HostRef createAudioReaderForSource (HostRef audioSource, bool use64BitSamples) = 0;

    /** Reads samplesPerChannel samples from samplePosition into one buffer per channel
        (float* each). The range must lie inside the audio source. Returns false when the
        host could not deliver them. */
    virtual bool readAudioSamples (HostRef reader,
                                   juce::int64 samplePosition,
                                   juce::int64 samplesPerChannel,
                                   void* const* buffers) = 0;

    virtual void destroyAudioReader (HostRef reader) = 0;
};
} // namespace arakit
