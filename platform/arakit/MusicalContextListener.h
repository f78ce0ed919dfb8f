#pragma once

#include "platform/arakit/ContentUpdateScopes.h"

namespace arakit
{
class MusicalContext;
class RegionSequence;
struct MusicalContextProperties;

/** Notifications about a musical context. Every operation has an empty default. Called
    on the message thread, after the document controller has been told the same. */
class MusicalContextListener
{
public:
    virtual ~MusicalContextListener() = default;

    /** The new properties are stored after this returns and before the "did" call. */
    virtual void willUpdateMusicalContextProperties (MusicalContext*, const MusicalContextProperties& /* newProperties */) {}
    virtual void didUpdateMusicalContextProperties (MusicalContext*) {}

    /** The host changed the context's content (tempo, bars, keys); scopes say which. */
    virtual void doUpdateMusicalContextContent (MusicalContext*, ContentUpdateScopes) {}

    virtual void didAddRegionSequenceToMusicalContext (MusicalContext*, RegionSequence*) {}
    virtual void willRemoveRegionSequenceFromMusicalContext (MusicalContext*, RegionSequence*) {}

    virtual void willDestroyMusicalContext (MusicalContext*) {}
};
} // namespace arakit
