/*
 * One plug-in bundle is loaded through JUCE's plug-in formats, its editor is put in a window at
 * the screen's origin, and tests judge it by the pixels the X server shows. SetUp() finds the
 * description from which createInstance() later makes the plug-in. The test runs on the message
 * thread, so nothing is dispatched while it merely waits: pumpUntil() alternates between looking
 * at the condition, waking the window and dispatching messages.
 */
#include "tests/hosts/HostTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace juce
{
// JUCE's Linux message loop step, declared by JUCE only where modal loops are permitted.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lyrax::hosttest
{
namespace
{
    juce::String vst3Identifier()
    {
        return LYRAX_VST3_BUNDLE;
    }

    // An LV2 plug-in is named by its URI, not by a path, so it is found only after its folder has
    // been searched.
    juce::String lv2Identifier()
    {
        return LYRAX_LV2_URI;
    }

    // Brightness is the largest of the three colour channels, so pure red counts as much as white.
    float brightestInRow (const juce::Image& image, int y)
    {
        auto brightest = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    }
} // namespace

// The names must equal what JUCE's formats call themselves, since findFormat() compares them, and
// they also end the test names, where only letters, digits and underscores fit.
const Format formats[2] = { { "VST3", vst3Identifier }, { "LV2", lv2Identifier } };

void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

std::string formatTestName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param.name;
}

void PluginHostFixture::SetUp()
{
    formatManager->addFormat (new juce::VST3PluginFormat());
    auto lv2 = std::make_unique<juce::LV2PluginFormat>();
    // Only the bundle folder we built, so that no installed plug-in is scanned.
    lv2->searchPathsForPlugins (juce::FileSearchPath (juce::File (LYRAX_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                                false,
                                false);
    // The manager owns the formats from here on; findFormat() only lends them.
    formatManager->addFormat (lv2.release());

    auto* format = findFormat();
    ASSERT_NE (format, nullptr);
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, GetParam().identifier());
    ASSERT_EQ (found.size(), 1) << "no plug-in in " << GetParam().identifier();
    description = *found[0];
}

juce::AudioPluginFormat* PluginHostFixture::findFormat()
{
    for (auto* format : formatManager->getFormats())
        if (format->getName() == GetParam().name)
            return format;
    return nullptr;
}

// A failure is recorded but does not end the test, since a function that returns a value cannot
// use ASSERT; the caller gets null and must check for it.
std::unique_ptr<juce::AudioPluginInstance> PluginHostFixture::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = formatManager->createPluginInstance (description, sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

HostWindow::HostWindow (juce::AudioProcessorEditor& editor)
{
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    // The window takes the editor's size but not its ownership, so the editor must outlive this
    // object.
    window.setContentNonOwned (&editor, true);
    window.setTopLeftPosition (0, 0);
    window.addToDesktop();
    window.setVisible (true);
    // A connection apart from JUCE's, used only by wake(), which does nothing if it could not be
    // opened.
    wakeDisplay = XOpenDisplay (nullptr);
}

HostWindow::~HostWindow()
{
    if (wakeDisplay != nullptr)
        XCloseDisplay (static_cast<::Display*> (wakeDisplay));
    window.clearContentComponent();
    window.removeFromDesktop();
}

unsigned long HostWindow::getXWindow() const
{
    return (unsigned long) (juce::pointer_sized_int) window.getWindowHandle();
}

// Sends the host window a client message. With an empty event mask the X server delivers it to the
// client that made the window, so an event arrives there even when nobody touches the screen.
void HostWindow::wake()
{
    auto* display = static_cast<::Display*> (wakeDisplay);
    if (display == nullptr || getXWindow() == 0)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) getXWindow();
    event.xclient.message_type = XInternAtom (display, "LYRAX_HOST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (display, (::Window) getXWindow(), False, NoEventMask, &event);
    // Without the flush the event could stay in this connection's output buffer, as nothing here
    // reads replies afterwards.
    XFlush (display);
}

// The condition is looked at before the deadline, so it runs at least once even with a timeout of
// 0, and then about every 20 ms.
bool HostWindow::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::currentTimeMillis() + timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::currentTimeMillis() >= end)
            return false;
        wake();
        pumpMessages (20);
    }
    return true;
}

// Dispatches at least once, even for 0 ms, and sleeps only when the queue is empty; a slow message
// can overrun the time.
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::currentTimeMillis() < end);
}

// Reads the root window, so the picture holds what is really on the screen, the plug-in's own
// windows included. The image is null when the display cannot be opened or the server refuses the
// area, so callers check isValid().
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    juce::Image image;
    if (auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                   (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // Red is taken from the top byte of a 24-bit pixel: 0xC81E28 becomes red 200,
                // green 30, blue 40.
                const auto pixel = XGetPixel (grabbed, x, y);
                image.setPixelAt (x,
                                  y,
                                  juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (grabbed);
    }
    XCloseDisplay (display);
    return image;
}

// The row `bottom` is not looked at, and rows outside the image count as black.
float brightestInRows (const juce::Image& image, int top, int bottom)
{
    auto brightest = 0.0f;
    for (int y = top; y < bottom; ++y)
        brightest = juce::jmax (brightest, brightestInRow (image, y));
    return brightest;
}

void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    auto file = juce::File (LYRAX_SCREENSHOT_DIR).getChildFile ("PluginHost").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // JUCE's file stream appends to an existing file, so a picture left by an earlier run has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (image, stream)) << file.getFullPathName();
}
} // namespace lyrax::hosttest
