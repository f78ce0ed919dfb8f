/*
 * Builds a context on its document's controller, with default properties and no region sequences.
 */
#include "platform/arakit/MusicalContext.h"

#include "platform/arakit/Document.h"

namespace arakit
{
MusicalContext::MusicalContext (Document& owner, HostRef reference)
    : ModelObject (owner.getDocumentController(), reference),
      owningDocument (owner)
{
}
} // namespace arakit
