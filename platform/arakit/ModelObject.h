#pragma once

#include "platform/arakit/ArakitTypes.h"

namespace arakit
{
class DocumentController;

/** The common part of every object of a document's model graph: the document
    controller it belongs to and the host's reference for it.

    The document controller creates, owns and destroys all model objects; plug-ins
    derive their own classes from the concrete ones (AudioSource, RegionSequence, ...)
    and hand them out from the controller's doCreate... hooks. Message thread only.
*/
class ModelObject
{
public:
    virtual ~ModelObject() = default;
    ModelObject (const ModelObject&) = delete;
    ModelObject& operator= (const ModelObject&) = delete;

    DocumentController& getDocumentController() const noexcept { return documentController; }

    /** The document controller as the plug-in's own class; null when it is another class. */
    template <typename ControllerType>
    ControllerType* getDocumentController() const
    {
        return dynamic_cast<ControllerType*> (&documentController);
    }

    /** The host's reference for this object; 0 for the document, which has none. */
    HostRef getHostRef() const noexcept { return objectHostRef; }

protected:
    ModelObject (DocumentController& owner, HostRef reference)
        : documentController (owner),
          objectHostRef (reference)
    {}

private:
    DocumentController& documentController;
    HostRef objectHostRef;
};
} // namespace arakit
