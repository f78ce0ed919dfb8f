/*
 * Builds a region under its audio modification, whose controller it shares; its properties start
 * at their defaults.
 */
#include "platform/arakit/PlaybackRegion.h"

#include "platform/arakit/AudioModification.h"

namespace arakit
{
PlaybackRegion::PlaybackRegion (AudioModification& modification, HostRef reference)
    : ModelObject (modification.getDocumentController(), reference),
      owningModification (modification)
{
}
} // namespace arakit
