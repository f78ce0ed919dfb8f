/*
 * Holds one host reader handle from construction to destruction and passes reads through it.
 */
#include "platform/arakit/HostAudioReader.h"

#include "platform/arakit/AudioSource.h"
#include "platform/arakit/DocumentController.h"

namespace arakit
{
HostAudioReader::HostAudioReader (const AudioSource& audioSource)
    : source (audioSource),
      host (*audioSource.getDocumentController().getHostAudioAccessController()),
      hostReader (host.createAudioReaderForSource (audioSource.getHostRef(), false))
{
}

HostAudioReader::~HostAudioReader()
{
    // Zero means the host made no reader, so there is nothing to give back.
    if (hostReader != 0)
        host.destroyAudioReader (hostReader);
}

bool HostAudioReader::readAudioSamples (juce::int64 samplePosition, juce::int64 samplesPerChannel, void* const* buffers) const
{
    // The short circuit keeps a zero handle from the host.
    return hostReader != 0 && host.readAudioSamples (hostReader, samplePosition, samplesPerChannel, buffers);
}
} // namespace arakit
