// The main function of every test executable.
//
// Before anything else it points HOME at a fresh temporary folder, so no test ever
// reads or writes the real user's settings, logs or presets. One JUCE GUI initialiser
// serves the whole run, with this thread as the message thread. JUCE assertion
// failures are turned into test failures; X errors are reported and let pass.

#include "tests/support/MessagePump.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/XErrors.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

// JUCE asks the X server only for the window-manager atoms that already exist and
// passes a missing one on to X, which fails. A bare test server has no window
// manager that would have made them, so we make them, and keep our connection open
// so that the server does not reset and drop them.
void makeWindowManagerAtoms()
{
    static Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_ABOVE", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_FRAME_EXTENTS",
                              "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP" })
        XInternAtom (display, name, False);
    XSync (display, False);
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::Logger::setCurrentLogger (&logger);
    }

    void TearDown() override
    {
        lyrax::test::pumpMessages (20);
        juce::Logger::setCurrentLogger (nullptr);
        initialiser.reset();
    }

private:
    AssertionFailingLogger logger;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) // the sanitizers report crashes themselves
// A crash (a signal such as SIGSEGV) prints the test that ran and the stack before JUCE
// ends the process, so that a crash seen once in CI can be found again.
#define LYRAX_REPORT_CRASHES 1
void reportCrash (void*)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::cerr << "Crashed in " << (test != nullptr ? test->test_suite_name() : "") << "."
              << (test != nullptr ? test->name() : "(no test)") << "\n"
              << juce::SystemStats::getStackBacktrace() << std::endl;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
#ifdef LYRAX_REPORT_CRASHES
    juce::SystemStats::setApplicationCrashHandler (reportCrash);
#endif

    const auto home = lyrax::test::makeTemporaryHome();
    if (home.isEmpty())
    {
        std::cerr << "Cannot make a temporary HOME folder for the tests." << std::endl;
        return 2;
    }

    lyrax::test::OwnDisplay ownDisplay;
    if (! ownDisplay.startIfAsked())
    {
        std::cerr << "Cannot start an X server for this test." << std::endl;
        lyrax::test::removeTemporaryHome (home);
        return 2;
    }

    lyrax::test::letXErrorsPass();
    makeWindowManagerAtoms();
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const auto result = RUN_ALL_TESTS();

    lyrax::test::removeTemporaryHome (home);
    return result;
}
