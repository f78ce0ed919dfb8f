#pragma once

#include "plugin/AraDisplayTransport.h"

#include <memory>

namespace lyrax
{
/** Implemented by the document controller that owns a document's display transport, so
    that every processor bound to the document reaches the same transport. Message thread
    (or the host's thread that binds a processor). */
class AraDisplayTransportHolder
{
public:
    virtual ~AraDisplayTransportHolder() = default;

    /** The document's transport; never null while the controller lives. */
    virtual std::shared_ptr<AraDisplayTransport> getDisplayTransport() const = 0;
};
} // namespace lyrax
