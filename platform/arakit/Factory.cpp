/*
 * Keeps a plug-in's configuration and its controller maker, and uses the maker to hand the host a
 * controller whose document already exists.
 */
#include "platform/arakit/Factory.h"

#include "platform/arakit/DocumentController.h"

#include <juce_events/juce_events.h>

namespace arakit
{
Factory::Factory (Configuration configuration, ControllerMaker makeController)
    : config (std::move (configuration)),
      maker (std::move (makeController))
{
}

bool Factory::canReadDocumentArchive (const juce::String& archiveID) const
{
    // The current identifier counts as readable without being repeated in the compatible list;
    // both comparisons are case-sensitive.
    return archiveID == config.documentArchiveID || config.compatibleDocumentArchiveIDs.contains (archiveID);
}

std::unique_ptr<DocumentController> Factory::createDocumentController (const HostInterfaces& host,
                                                                       const DocumentProperties& properties) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (host.audioAccess != nullptr && host.archiving != nullptr); // every host offers these two
    auto controller = maker (host, *this);
    // The maker must not return null, because its result is dereferenced here.
    controller->createDocument (properties);
    return controller;
}
} // namespace arakit
