/*
 * Builds both paths by appending child names to JUCE's user application data folder, which on
 * macOS is only ~/Library.
 */
#include "platform/ProductFolders.h"

namespace lyrax
{
juce::File productDataRoot()
{
    auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    appData = appData.getChildFile ("Application Support");
#endif
    return appData.getChildFile ("ZodivodOruri");
}

juce::File productDataFolder()
{
    return productDataRoot().getChildFile ("LyraxDerod");
}
} // namespace lyrax
