// A plug-in host of our own, built on its own copy of JUCE with VST3 and LV2 hosting on
// and nothing of the plug-in's library: it loads the built bundles as any host would,
// through juce::AudioPluginFormatManager. The plug-in's JUCE is hidden inside each
// bundle, so the two copies never meet.
//
// The bundle paths come from the build (LYRAX_VST3_BUNDLE, LYRAX_LV2_BUNDLE) and the LV2
// URI from LYRAX_LV2_URI.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <iostream>

namespace juce
{
// JUCE's Linux message loop step, declared by JUCE only where modal loops are permitted.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Format
{
    const char* name;
    juce::String (*identifier)();
};

juce::String vst3Identifier()
{
    return LYRAX_VST3_BUNDLE;
}

juce::String lv2Identifier()
{
    return LYRAX_LV2_URI;
}

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

const Format formats[] = { { "VST3", vst3Identifier }, { "LV2", lv2Identifier } };

class PluginHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        formatManager->addFormat (new juce::VST3PluginFormat());
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        // Only the bundle folder we built, so that no installed plug-in is scanned.
        lv2->searchPathsForPlugins (juce::FileSearchPath (juce::File (LYRAX_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                                    false,
                                    false);
        formatManager->addFormat (lv2.release());

        auto* format = findFormat();
        ASSERT_NE (format, nullptr);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().identifier());
        ASSERT_EQ (found.size(), 1) << "no plug-in in " << GetParam().identifier();
        description = *found[0];
    }

    juce::AudioPluginFormat* findFormat()
    {
        for (auto* format : formatManager->getFormats())
            if (format->getName() == GetParam().name)
                return format;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = formatManager->createPluginInstance (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioBuffer<float> sine (int numChannels, int numSamples, int startSample)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel,
                                  i,
                                  0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (startSample + i) / sampleRate));
        return buffer;
    }

    /** Runs the host's message loop for about `milliseconds`. */
    static void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::currentTimeMillis() + milliseconds;
        do
        {
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        } while (juce::Time::currentTimeMillis() < end);
    }

    /** The screen's pixels in `area`, read back from the X server. */
    static juce::Image grabScreen (juce::Rectangle<int> area)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};
        juce::Image image;
        if (auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                       (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (grabbed, x, y);
                    image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
                }
            XDestroyImage (grabbed);
        }
        XCloseDisplay (display);
        return image;
    }

    static float brightestInRow (const juce::Image& image, int y)
    {
        auto brightest = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    }

    /** The brightest pixel of the rows from `top` to `bottom` (exclusive). */
    static float brightestInRows (const juce::Image& image, int top, int bottom)
    {
        auto brightest = 0.0f;
        for (int y = top; y < bottom; ++y)
            brightest = juce::jmax (brightest, brightestInRow (image, y));
        return brightest;
    }

    /** Writes a PNG under build/screenshots/PluginHost/. */
    static void saveScreenshot (const juce::Image& image, const juce::String& name)
    {
        auto file = juce::File (LYRAX_SCREENSHOT_DIR).getChildFile ("PluginHost").getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
    }

    static bool isMapped (const juce::File& library)
    {
        return juce::File ("/proc/self/maps").loadFileAsString().contains (library.getFullPathName());
    }

    std::unique_ptr<juce::AudioPluginFormatManager> formatManager = std::make_unique<juce::AudioPluginFormatManager>();
    juce::PluginDescription description;
};

TEST_P (PluginHost, FindsThePluginWithItsIdentity)
{
    EXPECT_EQ (description.name, "Lyrax Dizud");
    EXPECT_EQ (description.manufacturerName, "Tembrel Sound");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_P (PluginHost, InstanceAnswersItsIdentityAndDeclaresTheStateParameter)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Lyrax Dizud");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);

    juce::StringArray names;
    for (auto* parameter : instance->getParameters())
        names.add (parameter->getName (100));
    EXPECT_TRUE (names.contains ("_internal_dirty")) << names.joinIntoString (", ");
}

TEST_P (PluginHost, AcceptsEqualMonoOrStereoBusesOnly)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (stereo, mono)));

    // LV2 ports are fixed by the bundle's description: only the default layout exists.
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (mono, mono)));
}

// Without ARA the output stays silent until the plug-in's non-ARA renderer exists.
TEST_P (PluginHost, StoppedBlocksPassTheInputUnchanged)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = sine (2, blockSize, block * blockSize);
        const auto input = sine (2, blockSize, block * blockSize);
        instance->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i)) << "block " << block;
    }
    instance->releaseResources();
}

TEST_P (PluginHost, StateOfOneInstanceRestoresInAnother)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    first->prepareToPlay (sampleRate, blockSize);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    first->releaseResources();

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

TEST_P (PluginHost, SurvivesTenCreateAndDestroyCyclesAndUnloads)
{
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr) << "cycle " << cycle;
        instance->prepareToPlay (sampleRate, blockSize);
        auto buffer = sine (2, blockSize, 0);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        instance->releaseResources();
    }

    // With the last instance and the formats gone, an LV2 host unloads the library (VST3
    // modules stay cached until JUCE shuts down, which ends every test process).
    formatManager.reset();
    if (juce::String (GetParam().name) == "LV2")
        EXPECT_FALSE (isMapped (juce::File (LYRAX_LV2_BUNDLE).getChildFile ("Lyrax Dizud.so")));
}

// The editor in a window of the host: the plug-in draws into an X window of its own
// inside the host's, so the test reads the screen back from the X server.
// Reads the screen: it runs alone on the display.
class PluginHostXDisplay : public PluginHost
{
};

TEST_P (PluginHostXDisplay, EditorOpensAtItsDefaultSizeShowsTheCaptureEditorAndOpensAgain)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1024);
        EXPECT_EQ (editor->getHeight(), 600);

        juce::DocumentWindow window ("Plug-in host", juce::Colours::black, 0, false);
        window.setUsingNativeTitleBar (false);
        window.setTitleBarHeight (0);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.addToDesktop();
        window.setVisible (true);

        const auto origin = editor->getScreenPosition();
        juce::Image screen;
        // The plug-in paints on its own message handling: wait until the capture editor's
        // instructions show in the middle of its workspace.
        const auto middleBand = [] (const juce::Image& image) {
            return brightestInRows (image, image.getHeight() / 2 - 60, image.getHeight() / 2 + 60);
        };
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            pumpMessages (50);
            screen = grabScreen (juce::Rectangle<int> (origin.x, origin.y, editor->getWidth(), editor->getHeight()));
            if (screen.isValid() && middleBand (screen) > 0.8f)
                break;
        }
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, juce::String (GetParam().name) + "-editor-" + juce::String (round));

        // The toolbar's labels and icons along the top, the instructions in the middle, and
        // a dark workspace around them.
        EXPECT_GT (brightestInRows (screen, 10, 46), 0.8f);
        EXPECT_GT (middleBand (screen), 0.8f);
        EXPECT_LT (screen.getPixelAt (screen.getWidth() - 40, screen.getHeight() - 40).getBrightness(), 0.3f);

        window.clearContentComponent();
        window.removeFromDesktop();
        editor.reset();
    }
}

// VST3 only: our LV2 host's first editor of an instance stays unpainted when no other
// program is active on the display, which the screen check cannot tell from a fault.
INSTANTIATE_TEST_SUITE_P (Formats,
                          PluginHostXDisplay,
                          ::testing::Values (formats[0]),
                          [] (const ::testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });

INSTANTIATE_TEST_SUITE_P (Formats,
                          PluginHost,
                          ::testing::ValuesIn (formats),
                          [] (const ::testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });
} // namespace
