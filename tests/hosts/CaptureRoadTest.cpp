// The road of a user without ARA, in the host of our own with each bundle: the capture
// editor's instructions; "Capture Audio" clicked on the plug-in's own X window; the host
// playing the example groove from 3 s; "Stop Capture" clicked; the clip's waveform, then
// its notes. A screenshot is taken at each step, the captured file is compared with what
// was played, and the plug-in's saved state is written for the plug-in tests to read
// back (tests/hosts/SavedStateReadBackTest.cpp).
//
// The plug-in handles the clicks and paints on its own message thread (VST3) or when the
// host gives its editor time (LV2): every step waits for what the screen shows, with a
// deadline.

#include "tests/hosts/HostEngine.h"
#include "tests/hosts/HostTestSupport.h"
#include "tests/support/WavReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>

namespace
{
using namespace lyrax::hosttest;

constexpr int blockSize = 512;
constexpr double startSeconds = 3.0;
constexpr int toolbarHeight = 56;

/** A sample as a 16-bit file holds it. */
int quantised (float sample)
{
    return juce::jlimit (-32768, 32767, juce::roundToInt (sample * 32768.0f));
}

bool isRed (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 100 && c.getBlue() < 100;
}

bool isReddish (juce::Colour c)
{
    return c.getRed() > 90 && c.getRed() > 2 * c.getGreen() + 20 && c.getRed() > 2 * c.getBlue() + 20;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*matches) (juce::Colour))
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}

/** The clip's fill in the lane, and the notes' pinks and purples. */
bool isClipColour (juce::Colour c)
{
    return std::abs (c.getRed() - 153) < 12 && std::abs (c.getGreen() - 163) < 12 && std::abs (c.getBlue() - 182) < 12;
}

bool isNoteColour (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 100 && c.getBlue() > 90 && c.getBlue() < c.getRed();
}

/** The stripes of an endless progress bar. */
bool isBarStripe (juce::Colour c)
{
    return c.getBlue() > 180 && c.getBlue() > c.getRed() + 30 && c.getRed() > 110 && c.getGreen() > 110;
}

/** Whether an endless progress bar shows in `area`: a row crosses several of its stripes,
    where a line of that colour (the play head) or a button's face is one run. */
bool showsEndlessBar (const juce::Image& screen, juce::Rectangle<int> area)
{
    constexpr int stripeWidth = 5, stripesInARow = 4;
    area = area.getIntersection (screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int stripes = 0, run = 0;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            run = isBarStripe (screen.getPixelAt (x, y)) ? run + 1 : 0;
            if (run == stripeWidth)
                ++stripes;
        }
        if (stripes >= stripesInARow)
            return true;
    }
    return false;
}

bool isDark (juce::Colour c)
{
    return c.getRed() < 60 && c.getGreen() < 60 && c.getBlue() < 60;
}

/** The dark waveform pixels over the clip's fill in `area`: none until the clip's audio
    is drawn, a few for its name. The clip is the box of the rows and columns that hold
    much of its fill (a row through the waveform's loudest parts holds less, and a few
    pixels elsewhere may share the colour). */
int waveformPixels (const juce::Image& screen, juce::Rectangle<int> area)
{
    constexpr int clipRowPixels = 200;   // a clip of several seconds spans far more
    constexpr int clipColumnPixels = 20; // of a lane some 80 pixels high
    area = area.getIntersection (screen.getBounds());
    std::vector<int> rows ((size_t) area.getHeight()), columns ((size_t) area.getWidth());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isClipColour (screen.getPixelAt (x, y)))
            {
                ++rows[(size_t) (y - area.getY())];
                ++columns[(size_t) (x - area.getX())];
            }

    const auto span = [] (const std::vector<int>& counts, int least, int origin) {
        juce::Range<int> range;
        for (int i = 0; i < (int) counts.size(); ++i)
            if (counts[(size_t) i] >= least)
                range = range.isEmpty() ? juce::Range<int> (i, i + 1) : range.getUnionWith (juce::Range<int> (i, i + 1));
        return range + origin;
    };
    const auto clipRows = span (rows, clipRowPixels, area.getY());
    const auto clipColumns = span (columns, clipColumnPixels, area.getX());
    if (clipRows.isEmpty() || clipColumns.isEmpty())
        return 0;
    return countPixels (screen, { clipColumns.getStart(), clipRows.getStart(), clipColumns.getLength(), clipRows.getLength() }, isDark);
}

/** The capture switch's recording dot in the toolbar: dark red while no capture runs,
    bright red while one does. */
struct CaptureDot
{
    bool found = false;
    juce::Point<int> centre;
    bool lit = false;
};

CaptureDot findCaptureDot (const juce::Image& screen)
{
    juce::Rectangle<int> bounds;
    int brightest = 0;
    for (int y = 0; y < std::min (toolbarHeight, screen.getHeight()); ++y)
        for (int x = 0; x < screen.getWidth(); ++x)
            if (const auto c = screen.getPixelAt (x, y); isReddish (c))
            {
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
                brightest = std::max (brightest, (int) c.getRed());
            }

    CaptureDot dot;
    // One dot of 10 pixels, give or take its anti-aliased rim.
    dot.found = ! bounds.isEmpty() && bounds.getWidth() <= 14 && bounds.getHeight() <= 14;
    dot.centre = bounds.getCentre();
    dot.lit = brightest > 200;
    return dot;
}

/** The deepest X window that holds the screen point: the window whose owner gets a click
    there. */
::Window windowAt (::Display* display, juce::Point<int> point)
{
    const auto root = DefaultRootWindow (display);
    auto window = root;
    for (;;)
    {
        int x = 0, y = 0;
        ::Window child = 0;
        if (! XTranslateCoordinates (display, root, window, point.x, point.y, &x, &y, &child) || child == 0)
            return window;
        window = child;
    }
}

/** A real click of the first button at `point` (screen coordinates) on the X window
    there, through the X server's test extension: what the window's owner gets is what
    a person's click gives. */
void clickOnWindowAt (juce::Point<int> point, ::Window hostWindow)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto target = windowAt (display, point);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, DefaultRootWindow (display), target, point.x, point.y, &x, &y, &child);
    XCloseDisplay (display);
    ASSERT_NE (target, hostWindow) << "the plug-in's window is not under the point";

    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "mousemove", "--window", juce::String ((juce::int64) target),
                                                    juce::String (x), juce::String (y), "click", "1" }));
    ASSERT_TRUE (xdotool.waitForProcessToFinish (10000));
    ASSERT_EQ (xdotool.getExitCode(), 0u) << xdotool.readAllProcessOutput();
}

juce::Array<juce::File> capturedFiles()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .findChildFiles (juce::File::findFiles, true, "Lyrax_*.wav");
}

/** The plug-in's own bytes in the state the host keeps: VST3 state is an XML document
    with the component's stream, in which the plug-in's wrapper put its data before a
    trailer of its own; LV2 state is Turtle text with the data as a base-64 string. */
juce::MemoryBlock pluginStateBytes (const juce::String& format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    if (format == "VST3")
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
            || ! bytes.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
            return {};

        const juce::String trailerName ("JUCEPrivateData");
        const auto nameSize = (size_t) trailerName.length();
        const auto* end = static_cast<const char*> (bytes.getData()) + bytes.getSize();
        if (bytes.getSize() < nameSize + 16 || juce::String (end - nameSize, nameSize) != trailerName)
            return {};
        const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (end - nameSize - 8);
        const auto trailerSize = nameSize + 16 + privateSize;
        if (trailerSize > bytes.getSize())
            return {};
        bytes.setSize (bytes.getSize() - trailerSize);
        return bytes;
    }

    const auto text = hostState.toString();
    const auto literal = text.fromFirstOccurrenceOf ("StateString>", false, false).fromFirstOccurrenceOf ("\"", false, false);
    if (literal.isEmpty() || ! bytes.fromBase64Encoding (literal.upToFirstOccurrenceOf ("\"", false, false)))
        return {};
    return bytes;
}

class CaptureRoadXDisplay : public PluginHostFixture
{
};

TEST_P (CaptureRoadXDisplay, TheGroovePlayedFromThreeSecondsIsCapturedShownAndTranscribed)
{
    double sampleRate = 0.0;
    const auto groove = lyrax::test::readWavFile (juce::File (LYRAX_GROOVE_FILE), sampleRate);
    ASSERT_GT (groove.getNumSamples(), 0);

    auto instance = createInstance (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);
    auto engine = std::make_unique<HostEngine> (*instance, groove, sampleRate, blockSize, (juce::int64) (startSeconds * sampleRate));
    engine->start();

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<HostWindow> (*editor);
    const auto hostWindow = (::Window) window->getXWindow();

    const auto area = editor->getScreenBounds();
    const auto workspace = area.withZeroOrigin().withTrimmedTop (toolbarHeight);
    juce::Image screen;
    int step = 0;
    // Waits until the screen shows what `shows` looks for, then keeps a screenshot of it
    // (of the last look when the deadline passed).
    const auto waitUntilShown = [&] (const char* name, const std::function<bool()>& shows, int timeoutMilliseconds) {
        const auto shown = window->pumpUntil (
            [&] {
                screen = grabScreen (area);
                return screen.isValid() && shows();
            },
            timeoutMilliseconds);
        if (screen.isValid())
            saveScreenshot (screen, juce::String (GetParam().name) + "-road-" + juce::String (++step) + "-" + name);
        return shown;
    };

    ASSERT_TRUE (waitUntilShown (
        "instructions",
        [&] {
            const auto dot = findCaptureDot (screen);
            return dot.found && ! dot.lit && brightestInRows (screen, screen.getHeight() / 2 - 60, screen.getHeight() / 2 + 60) > 0.8f;
        },
        30000));
    const auto dotCentre = findCaptureDot (screen).centre;
    // The middle of the switch's label, to the right of its dot.
    const auto switchPoint = area.getPosition() + dotCentre + juce::Point<int> (40, 0);

    clickOnWindowAt (switchPoint, hostWindow);
    ASSERT_FALSE (HasFatalFailure());
    int armedRed = 0;
    ASSERT_TRUE (waitUntilShown (
        "armed",
        [&] {
            armedRed = countPixels (screen, workspace, isRed);
            return findCaptureDot (screen).lit && armedRed > 50;
        },
        10000));

    engine->play();
    ASSERT_TRUE (waitUntilShown (
        "capturing",
        [&] {
            const auto red = countPixels (screen, workspace, isRed);
            return red > 50 && std::abs (red - armedRed) > armedRed / 10 && showsEndlessBar (screen, workspace);
        },
        10000));
    ASSERT_TRUE (window->pumpUntil ([&] { return engine->hasPlayedThrough(); }, 60000));

    clickOnWindowAt (switchPoint, hostWindow);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (waitUntilShown (
        "waveform",
        [&] {
            const auto dot = findCaptureDot (screen);
            return dot.found && ! dot.lit && countPixels (screen, workspace, isRed) == 0 && waveformPixels (screen, workspace) > 1000;
        },
        30000));

    // The notes come all at once when the analysis ends: two looks in a row show the same.
    int notePixels = -1;
    ASSERT_TRUE (waitUntilShown (
        "notes",
        [&] {
            const auto previous = std::exchange (notePixels, countPixels (screen, workspace, isNoteColour));
            return notePixels > 500 && notePixels == previous;
        },
        120000));

    // The captured file holds exactly what was played, as 16-bit samples.
    const auto files = capturedFiles();
    ASSERT_EQ (files.size(), 1);
    double capturedRate = 0.0;
    const auto captured = lyrax::test::readWavFile (files[0], capturedRate);
    EXPECT_EQ (capturedRate, sampleRate);
    EXPECT_EQ (captured.getNumChannels(), 2);
    ASSERT_EQ (captured.getNumSamples(), groove.getNumSamples());
    for (int channel = 0; channel < captured.getNumChannels(); ++channel)
        for (int i = 0; i < captured.getNumSamples(); ++i)
            ASSERT_EQ (quantised (captured.getSample (channel, i)), quantised (groove.getSample (0, i))) << "channel " << channel << ", sample " << i;

    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    const auto bytes = pluginStateBytes (GetParam().name, hostState);
    ASSERT_GT (bytes.getSize(), 0u);
    const auto stateFile = juce::File (LYRAX_HOST_STATE_DIR).getChildFile (juce::String (GetParam().name) + ".state");
    ASSERT_TRUE (stateFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (stateFile.replaceWithData (bytes.getData(), bytes.getSize()));

    window.reset();
    editor.reset();
    engine.reset();
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, CaptureRoadXDisplay, ::testing::ValuesIn (formats), formatTestName);
} // namespace
