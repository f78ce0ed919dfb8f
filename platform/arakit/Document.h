#pragma once

#include "base/OrderedListenerList.h"
#include "platform/arakit/DocumentListener.h"
#include "platform/arakit/ModelObject.h"
#include "platform/arakit/ModelProperties.h"

#include <vector>

namespace arakit
{
/** The host's song as the plug-in sees it: its musical contexts, region sequences and
    audio sources. One per document controller, made by its doCreateDocument hook.

    The lists are in host order; the region sequences are kept sorted by their order
    index from the end of every editing cycle on. Message thread only.
*/
class Document : public ModelObject
{
public:
    explicit Document (DocumentController& controller);

    const std::optional<juce::String>& getName() const noexcept { return hostProperties.name; }

    const std::vector<MusicalContext*>& getMusicalContexts() const noexcept { return contextList; }
    const std::vector<RegionSequence*>& getRegionSequences() const noexcept { return sequenceList; }
    const std::vector<AudioSource*>& getAudioSources() const noexcept { return sourceList; }

    void addListener (DocumentListener* listener) { listenerList.add (listener); }
    void removeListener (DocumentListener* listener) { listenerList.remove (listener); }

private:
    friend class DocumentController;

    DocumentProperties hostProperties;
    std::vector<MusicalContext*> contextList;
    std::vector<RegionSequence*> sequenceList;
    std::vector<AudioSource*> sourceList;
    lyrax::OrderedListenerList<DocumentListener> listenerList;
};
} // namespace arakit
