#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lyrax::test
{
/** Screenshots that a person can open after a test run.

    saveScreenshot paints a component, with its children, into an image
    (juce::Component::createComponentSnapshot) and writes it as a PNG file to
    <build folder>/screenshots/<suite>/<name>.png, where <suite> is the running test's
    suite name. For a top-level window pass the window itself: the snapshot then holds
    its title bar and border as its look and feel draws them. The component need not be
    on the desktop. Message thread only.

    A file that cannot be written fails the test and gives an empty juce::File.
*/

/** The folder that holds every suite's screenshots (<build folder>/screenshots). */
juce::File screenshotFolder();

/** Writes a snapshot of `component` at `scale` (2 for a high-density screen).
    `name` is the file name without extension. */
juce::File saveScreenshot (juce::Component& component, const juce::String& name, float scale = 1.0f);

/** Writes an image painted by the test itself. */
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

/** Writes a snapshot of `component` to <build folder>/screenshots/<folder>/<name>.png,
    for screenshots of several suites that belong together. */
juce::File saveScreenshotIn (const juce::String& folder, juce::Component& component, const juce::String& name,
                             float scale = 1.0f);
} // namespace lyrax::test
