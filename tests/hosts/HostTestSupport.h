#pragma once

// What the plug-in host tests share: the two formats with the bundles the build made, a
// fixture that finds the plug-in in one of them and makes instances, the host's message
// loop, and the screen read back from the X server.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <ostream>

namespace lyrax::hosttest
{
struct Format
{
    const char* name;
    juce::String (*identifier)(); ///< what the format's scan takes: bundle path or URI
};

void PrintTo (const Format& format, std::ostream* out);

/** VST3 and LV2, in that order. */
extern const Format formats[2];

/** The test name suffix of a parameterised test: the format's name. */
std::string formatTestName (const ::testing::TestParamInfo<Format>& info);

/** Finds the plug-in in the bundle of the format under test and makes instances of it. */
class PluginHostFixture : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override;

    juce::AudioPluginFormat* findFormat();
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize);
    bool isFormat (const char* name) const { return juce::String (GetParam().name) == name; }

    std::unique_ptr<juce::AudioPluginFormatManager> formatManager = std::make_unique<juce::AudioPluginFormatManager>();
    juce::PluginDescription description;
};

/** The host's window around a plug-in editor, without a title bar, at the screen's top
    left, shown from construction to destruction. Message thread only.

    The host's JUCE waits for X events on its connection's socket, so an event that Xlib
    has already read into its queue (during a round trip of the host's own) waits for
    the next one to arrive, which with no pointer moving may be never: an LV2 editor
    embedded by the host then keeps the size of its empty frame. While it pumps, the
    window is therefore sent an empty client message at every step. */
class HostWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor);
    ~HostWindow();

    /** The X window of the host's frame. */
    unsigned long getXWindow() const;

    /** Runs the host's message loop until `condition` holds, at most
        `timeoutMilliseconds`; whether it held. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

private:
    void wake();

    juce::DocumentWindow window { "Plug-in host", juce::Colours::black, 0, false };
    void* wakeDisplay = nullptr;
};

/** Runs the host's message loop for about `milliseconds`. */
void pumpMessages (int milliseconds);

/** The screen's pixels in `area`, read back from the X server. */
juce::Image grabScreen (juce::Rectangle<int> area);

/** The brightest pixel of the rows from `top` to `bottom` (exclusive). */
float brightestInRows (const juce::Image& image, int top, int bottom);

/** Writes a PNG under build/screenshots/PluginHost/. */
void saveScreenshot (const juce::Image& image, const juce::String& name);
} // namespace lyrax::hosttest
