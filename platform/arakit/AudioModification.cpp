/*
 * A modification takes its document controller from its source, so both share the same one.
 */
#include "platform/arakit/AudioModification.h"

#include "platform/arakit/AudioSource.h"

namespace arakit
{
AudioModification::AudioModification (AudioSource& source, HostRef reference)
    : ModelObject (source.getDocumentController(), reference),
      owningSource (source)
{
}
} // namespace arakit
