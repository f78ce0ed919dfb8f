/*
 * Ties a source to its document and works out its length from the host's properties.
 */
#include "platform/arakit/AudioSource.h"

#include "platform/arakit/Document.h"

namespace arakit
{
AudioSource::AudioSource (Document& owner, HostRef reference)
    : ModelObject (owner.getDocumentController(), reference),
      owningDocument (owner)
{
}

double AudioSource::getDuration() const noexcept
{
    // For example, 480000 samples at 48000 Hz give 10 seconds.
    return hostProperties.sampleRate > 0.0 ? static_cast<double> (hostProperties.sampleCount) / hostProperties.sampleRate : 0.0;
}
} // namespace arakit
