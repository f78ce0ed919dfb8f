#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The product's web pages and the one way the editor opens them. */
namespace lyrax
{
/** The product's documentation page. */
extern const char* const g_urlUsersGuide;

/** The product's home page. */
extern const char* const g_urlHomepage;

/** Opens a web page; returns whether the browser could be started. */
using BrowserLauncher = std::function<bool (const juce::URL&)>;

/** Opens `url` with the installed launcher (the default browser unless replaced). A
    launch that fails is logged as one line. Message thread. */
void openInBrowser (const juce::URL& url);

/** Installs `launcher` in place of the default browser and returns the one it replaces;
    an empty launcher puts the default browser back. Tests install one that records. */
BrowserLauncher setBrowserLauncher (BrowserLauncher launcher);
} // namespace lyrax
