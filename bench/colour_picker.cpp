// Figures of the colour picker and the settings window, in software on one core: the
// first paint of a 300 x 400 picker (the colour-space image included), one step of a
// hue drag (the handler, a new image and the whole square painted) and of a saturation
// drag (the handler and the square painted where its marker was and went), and opening
// the settings window without ARA (until showSettings returns).
// Each figure is the median of repeated runs after one that warms the caches. Needs an
// X display (run it under xvfb-run, pinned with taskset).

#include "model/AppSettings.h"
#include "tests/support/MessagePump.h"
#include "ui/ColorPicker.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxSettingsDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
// A bare virtual X server has no window manager that would have made the atoms that
// JUCE passes on to X when it makes a window; make them and keep the connection open.
void makeWindowManagerAtoms()
{
    static Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_DIALOG" })
        XInternAtom (display, name, False);
    XSync (display, False);
}

double medianMilliseconds (int repeats, const std::function<void()>& prepare, const std::function<void()>& work)
{
    prepare();
    work();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        prepare();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// Paints `component` (with its children) where `area` needs it, as a repaint of that area does.
void paint (juce::Component& component, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    component.paintEntireComponent (g, true);
}

void paint (juce::Component& component)
{
    paint (component, component.getLocalBounds());
}

juce::MouseEvent dragAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position, now, 1, true);
}

class EditorView : public juce::Component, public LyraxSettingsDialog::Host
{
public:
    explicit EditorView (AppSettings& s)
        : settings (s)
    {
        setBounds (0, 0, 1000, 800);
    }
    AppSettings& getAppSettings() override { return settings; }
    AppSettings& settings;
};

constexpr int allSections = 27; // every section, as the settings page shows them

void report (const char* what, double milliseconds, double target)
{
    std::cout << what << ": " << juce::String (milliseconds, 3) << " ms (target " << target << " ms)" << std::endl;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    makeWindowManagerAtoms();
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;

    std::unique_ptr<ColorPicker> fresh;
    report ("First paint of a 300 x 400 picker",
            medianMilliseconds (
                50,
                [&fresh] {
                    fresh = std::make_unique<ColorPicker> (allSections);
                    fresh->setSize (300, 400);
                    fresh->setCurrentColour (juce::Colour (0xff3070c0));
                },
                [&fresh] { paint (*fresh); }),
            3.0);

    ColorPicker picker (allSections);
    picker.setSize (300, 400);
    paint (picker);
    auto& space = *picker.getColourSpace();
    auto& hue = *picker.getHueStrip();
    int step = 0;

    report ("Hue-drag step", medianMilliseconds (
                                 200, [] {}, [&] {
                hue.mouseDrag (dragAt (hue, { 20.0f, (float) (10 + (step++ % 200)) }));
                paint (space); }),
            2.0);

    // Saturation and brightness move only the marker: the square repaints where it was
    // and where it goes.
    report ("Saturation-drag step", medianMilliseconds (
                                        200, [] {}, [&] {
                const auto before = space.getMarker().getBounds();
                space.mouseDrag (dragAt (space, { (float) (10 + (step++ % 200)), 100.0f }));
                paint (space, before.getUnion (space.getMarker().getBounds())); }),
            0.5);

    juce::TemporaryFile settingsFile (".xml");
    {
        AppSettings settings (settingsFile.getFile());
        EditorView view (settings);
        view.addToDesktop (0);
        view.setVisible (true);
        report ("Opening the settings window",
                medianMilliseconds (
                    20,
                    [&view] {
                        if (auto* window = view.getSettingsWindow())
                            window->closeButtonPressed();
                        lyrax::test::pumpUntil ([&view] { return view.getSettingsWindow() == nullptr; }, 2000);
                    },
                    [&view, &lookAndFeel] { LyraxSettingsDialog::showSettings (&view, false, lookAndFeel->lookAndFeel); }),
                15.0);
        if (auto* window = view.getSettingsWindow())
            window->closeButtonPressed();
        lyrax::test::pumpUntil ([&view] { return view.getSettingsWindow() == nullptr; }, 2000);
    }
    return 0;
}
