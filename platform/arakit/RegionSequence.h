#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/ModelObject.h"
#include "platform/arakit/ModelProperties.h"
#include "platform/arakit/RegionSequenceListener.h"

#include <vector>

namespace arakit
{
class Document;

/** A track of the host's arrangement: an ordered group of playback regions that share
    a musical context. Message thread only. */
class RegionSequence : public ModelObject
{
public:
    RegionSequence (Document& document, HostRef reference);

    Document& getDocument() const noexcept { return owningDocument; }

    const std::optional<juce::String>& getName() const noexcept { return hostProperties.name; }
    int getOrderIndex() const noexcept { return hostProperties.orderIndex; }
    MusicalContext* getMusicalContext() const noexcept { return hostProperties.musicalContext; }
    const std::optional<Colour>& getColour() const noexcept { return hostProperties.colour; }

    /** The sequence's playback regions in the order the host added them. */
    const std::vector<PlaybackRegion*>& getPlaybackRegions() const noexcept { return regionList; }

    void addListener (RegionSequenceListener* listener) { listenerList.add (listener); }
    void removeListener (RegionSequenceListener* listener) { listenerList.remove (listener); }

private:
    friend class DocumentController;

    Document& owningDocument;
    RegionSequenceProperties hostProperties;
    std::vector<PlaybackRegion*> regionList;
    lyrax::OrderedListenerList<RegionSequenceListener> listenerList;
};
} // namespace arakit
