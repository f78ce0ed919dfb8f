#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/ModelObject.h"
#include "platform/arakit/ModelProperties.h"
#include "platform/arakit/MusicalContextListener.h"

#include <vector>

namespace arakit
{
class Document;

/** A timeline of the host's song (tempo, bars, keys), which region sequences refer to.
    Its content is the host's, read through HostContentReader. Message thread only. */
class MusicalContext : public ModelObject
{
public:
    MusicalContext (Document& document, HostRef reference);

    Document& getDocument() const noexcept { return owningDocument; }

    const std::optional<juce::String>& getName() const noexcept { return hostProperties.name; }
    int getOrderIndex() const noexcept { return hostProperties.orderIndex; }
    const std::optional<Colour>& getColour() const noexcept { return hostProperties.colour; }

    /** The region sequences that use this context, in the order they joined it. */
    const std::vector<RegionSequence*>& getRegionSequences() const noexcept { return sequencesUsingContext; }

    void addListener (MusicalContextListener* listener) { listenerList.add (listener); }
    void removeListener (MusicalContextListener* listener) { listenerList.remove (listener); }

private:
    friend class DocumentController;

    Document& owningDocument;
    MusicalContextProperties hostProperties;
    std::vector<RegionSequence*> sequencesUsingContext;
    lyrax::OrderedListenerList<MusicalContextListener> listenerList;
};
} // namespace arakit
