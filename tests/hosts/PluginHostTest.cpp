// A plug-in host of our own, built on its own copy of JUCE with VST3 and LV2 hosting on
// and nothing of the plug-in's library: it loads the built bundles as any host would,
// through juce::AudioPluginFormatManager. The plug-in's JUCE is hidden inside each
// bundle, so the two copies never meet.
//
// The bundle paths come from the build (LYRAX_VST3_BUNDLE, LYRAX_LV2_BUNDLE) and the LV2
// URI from LYRAX_LV2_URI.

#include "tests/hosts/HostTestSupport.h"

#include <cmath>

namespace
{
using namespace lyrax::hosttest;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class PluginHost : public PluginHostFixture
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() { return PluginHostFixture::createInstance (sampleRate, blockSize); }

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

    static bool isMapped (const juce::File& library)
    {
        return juce::File ("/proc/self/maps").loadFileAsString().contains (library.getFullPathName());
    }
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
    if (isFormat ("VST3"))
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
    if (isFormat ("LV2"))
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

        HostWindow window (*editor);

        const auto origin = editor->getScreenPosition();
        juce::Image screen;
        // The plug-in paints on its own message handling: wait until the capture editor's
        // instructions show in the middle of its workspace.
        const auto middleBand = [] (const juce::Image& image) {
            return brightestInRows (image, image.getHeight() / 2 - 60, image.getHeight() / 2 + 60);
        };
        window.pumpUntil (
            [&] {
                screen = grabScreen (juce::Rectangle<int> (origin.x, origin.y, editor->getWidth(), editor->getHeight()));
                return screen.isValid() && middleBand (screen) > 0.8f;
            },
            10000);
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, juce::String (GetParam().name) + "-editor-" + juce::String (round));

        // The toolbar's labels and icons along the top, the instructions in the middle, and
        // a dark workspace around them.
        EXPECT_GT (brightestInRows (screen, 10, 46), 0.8f);
        EXPECT_GT (middleBand (screen), 0.8f);
        EXPECT_LT (screen.getPixelAt (screen.getWidth() - 40, screen.getHeight() - 40).getBrightness(), 0.3f);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostXDisplay, ::testing::ValuesIn (formats), formatTestName);

INSTANTIATE_TEST_SUITE_P (Formats,
                          PluginHost,
                          ::testing::ValuesIn (formats),
                          formatTestName);
} // namespace
