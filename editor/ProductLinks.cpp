/*
 * Holds the page addresses and routes page opening through one replaceable launcher.
 */
#include "editor/ProductLinks.h"

namespace lyrax
{
const char* const g_urlUsersGuide = "https://lyraxdizud.example/docs/";
const char* const g_urlHomepage = "https://lyraxdizud.example/";

namespace
{
    bool launchDefaultBrowser (const juce::URL& url)
    {
        return url.launchInDefaultBrowser();
    }

    // Created on first use and shared by openInBrowser and setBrowserLauncher.
    BrowserLauncher& installedLauncher()
    {
        static BrowserLauncher launcher = launchDefaultBrowser;
        return launcher;
    }
} // namespace

void openInBrowser (const juce::URL& url)
{
    if (! installedLauncher() (url))
        juce::Logger::writeToLog ("The web browser could not be started to open " + url.toString (false) + ".");
}

BrowserLauncher setBrowserLauncher (BrowserLauncher launcher)
{
    auto previous = std::move (installedLauncher());
    // Storing the default for an empty launcher keeps the stored function callable, so
    // openInBrowser can call it unchecked.
    installedLauncher() = launcher ? std::move (launcher) : BrowserLauncher (launchDefaultBrowser);
    return previous;
}
} // namespace lyrax
