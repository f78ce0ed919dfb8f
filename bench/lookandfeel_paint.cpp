// Figures of the look and feel's painting in software on one core: the widget gallery
// (1200 x 800) at scale 1 and 2, one alert box with the parse of its icon, and one frame
// of a busy progress gauge. Each figure is the median of several paints, after one
// paint that warms the caches. Needs an X display (run it under xvfb-run).

#include "tests/support/MessagePump.h"
#include "tests/ui/WidgetGallery.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/ProgressGaugeGuiAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
// An alert window goes on the desktop when it is made. JUCE asks the X server only for
// the window-manager atoms that already exist and passes a missing one on to X, which
// fails; a bare virtual server has no window manager that would have made them, so we
// make them and keep the connection open so that they stay.
void makeWindowManagerAtoms()
{
    static Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XSync (display, False);
}

double medianMilliseconds (int repeats, const std::function<void()>& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// Paints `component` with its children into a software image of its size at `scale`.
void paint (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}

void report (const char* what, double milliseconds, double target)
{
    std::cout << "  " << what << ": " << juce::String (milliseconds, 3) << " ms (target " << target << " ms)" << std::endl;
}
} // namespace

int main()
{
    makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    {
        juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
        std::cout << "look and feel painting, software renderer, one core" << std::endl;

        // Progress bars take up their values on their own timers, so the message loop
        // runs once before the busy bars are painted.
        WidgetGallery gallery;
        gallery.setSize (WidgetGallery::width, WidgetGallery::height);
        lyrax::test::pumpMessages (100);
        report ("gallery 1200 x 800, scale 1", medianMilliseconds (30, [&] { paint (gallery, 1.0f); }), 6.0);
        report ("gallery 1200 x 800, scale 2", medianMilliseconds (15, [&] { paint (gallery, 2.0f); }), 20.0);

        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel->lookAndFeel.createAlertWindow (
            "Replace the edited notes?", "The drum notes of this track were edited by hand.", "Replace", "Keep", {},
            juce::MessageBoxIconType::WarningIcon, 2, nullptr));
        report ("one alert box with its icon parse", medianMilliseconds (200, [&] { paint (*alert, 1.0f); }), 1.0);

        ProgressGaugeGuiAttachment gauge ("Extracting Drums", nullptr);
        gauge.indeterminate = true;
        gauge.updateProgressBar();
        lyrax::test::pumpMessages (100);
        report ("one busy gauge frame", medianMilliseconds (1000, [&] { paint (gauge, 1.0f); }), 0.15);
    }
    return 0;
}
