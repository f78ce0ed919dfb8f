/*
 * Ties a region sequence to its document and takes the model object's controller from that
 * document.
 */
#include "platform/arakit/RegionSequence.h"

#include "platform/arakit/Document.h"

namespace arakit
{
RegionSequence::RegionSequence (Document& owner, HostRef reference)
    : ModelObject (owner.getDocumentController(), reference),
      owningDocument (owner)
{
}
} // namespace arakit
