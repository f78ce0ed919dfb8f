/*
 * Builds the document over its controller, with its object lists empty.
 */
#include "platform/arakit/Document.h"

namespace arakit
{
Document::Document (DocumentController& controller)
    : ModelObject (controller, 0)
{}
} // namespace arakit
