#pragma once

#include "platform/arakit/ArakitTypes.h"
#include "platform/arakit/HostInterfaces.h"
#include "platform/arakit/ModelProperties.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace arakit
{
class DocumentController;

/** How a plug-in presents itself to hosts, and the maker of its document controllers.

    A plug-in builds one Factory for the whole process from its configuration and a
    function that makes its own DocumentController subclass. Hosts read the
    configuration and create one document controller per document; the factory must
    outlive every controller it made.
*/
class Factory
{
public:
    struct Configuration
    {
        juce::String factoryID;
        juce::String plugInName;
        juce::String manufacturerName;
        juce::String informationURL;
        juce::String version;
        juce::String documentArchiveID;
        juce::StringArray compatibleDocumentArchiveIDs; // older archive formats the plug-in still reads
        std::vector<ContentType> analyzeableContentTypes;
        std::uint32_t supportedPlaybackTransformationFlags = 0;
        int lowestSupportedApiGeneration = 3;
        int highestSupportedApiGeneration = 5;
        bool supportsStoringAudioFileChunks = false;
    };

    using ControllerMaker = std::function<std::unique_ptr<DocumentController> (const HostInterfaces&, const Factory&)>;

    Factory (Configuration configuration, ControllerMaker makeController);

    /** A maker for a controller class constructed from (const HostInterfaces&, const Factory&). */
    template <typename ControllerType>
    static ControllerMaker makerFor()
    {
        return [] (const HostInterfaces& host, const Factory& factory) { return std::make_unique<ControllerType> (host, factory); };
    }

    const Configuration& getConfiguration() const noexcept { return config; }

    /** Whether the plug-in can read an archive written under this identifier. */
    bool canReadDocumentArchive (const juce::String& archiveID) const;

    /** A new document controller with its document, which takes the given properties.
        Host side, message thread. */
    std::unique_ptr<DocumentController> createDocumentController (const HostInterfaces& host,
                                                                  const DocumentProperties& properties) const;

private:
    Configuration config;
    ControllerMaker maker;
};
} // namespace arakit
