#include "ara/LyraxAraFactory.h"

#include "ara/LyraxDocumentController.h"

namespace
{
// The maker's reverse-domain prefix, the same as the plug-in targets' bundle identifier
// and LV2 URI.
constexpr const char* reverseDomain = "com.zodivodoruri";

juce::String identifier (const char* suffix)
{
    return juce::String (reverseDomain) + suffix;
}

arakit::Factory::Configuration makeConfiguration()
{
    arakit::Factory::Configuration configuration;
    configuration.factoryID = identifier (".LyraxDerod.arafactory.1.0.1");
    configuration.plugInName = "Lyrax Dizud";
    configuration.manufacturerName = "Tembrel Sound";
    configuration.informationURL = "https://zodivodoruri.com";
    configuration.version = "1.0.00";
    configuration.documentArchiveID = identifier (".LyraxDerod.aradocumentarchive.1.0.1");

    // Archives of the older format are read as well.
    configuration.compatibleDocumentArchiveIDs = juce::StringArray::fromLines (identifier (".LyraxDerod.aradocumentarchive.1.0.0"));

    configuration.analyzeableContentTypes = { arakit::ContentType::notes };
    configuration.supportedPlaybackTransformationFlags = 0;
    return configuration;
}
} // namespace

const arakit::Factory& createARAFactory()
{
    static const arakit::Factory factory (makeConfiguration(), arakit::Factory::makerFor<LyraxDocumentController>());
    return factory;
}
