// The main function of the plug-in host tests: a temporary HOME, an X server of the
// program's own where the test asks for one (tests/CMakeLists.txt), one JUCE GUI
// initialiser with this thread as the host's message thread, and the host's own JUCE
// assertions turned into test failures. The plug-in's assertions are written to standard
// error by its own JUCE; CTest fails a run whose output shows one.

#include "tests/support/OwnDisplay.h"
#include "tests/support/XErrors.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>

namespace
{
class AssertionFailingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

// JUCE asks the X server only for the window-manager atoms that already exist and passes
// a missing one on to X, which fails; a bare test server has no window manager that
// would have made them. The editor tests open windows, so we make the atoms and keep the
// connection open so that they stay.
void makeWindowManagerAtoms()
{
    static Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_ABOVE", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_FRAME_EXTENTS",
                              "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (display, name, False);
    XSync (display, False);
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        makeWindowManagerAtoms();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::Logger::setCurrentLogger (&logger);
    }

    void TearDown() override
    {
        juce::Logger::setCurrentLogger (nullptr);
        initialiser.reset();
    }

private:
    AssertionFailingLogger logger;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char homeTemplate[] = "/tmp/lyrax-host-home-XXXXXX";
    if (mkdtemp (homeTemplate) == nullptr)
    {
        std::cerr << "Cannot make a temporary HOME folder for the tests." << std::endl;
        return 2;
    }
    const juce::String home (homeTemplate);
    setenv ("HOME", homeTemplate, 1);

    // Before the plug-ins are loaded: their JUCE opens the display that DISPLAY names.
    lyrax::test::OwnDisplay ownDisplay;
    if (! ownDisplay.startIfAsked())
    {
        std::cerr << "Cannot start an X server for this test." << std::endl;
        juce::File (home).deleteRecursively();
        return 2;
    }

    lyrax::test::letXErrorsPass();
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const auto result = RUN_ALL_TESTS();

    juce::File (home).deleteRecursively();
    return result;
}
