#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

/** Every widget that the look and feel draws, in each of its states, on one 1200 x 800
    component: text buttons of every style (at rest, hovered, pressed, toggled, disabled),
    check boxes and radio buttons, combo boxes in and out of a toolbar and in a property
    row, linear and rotary sliders with the sensitivity readout, labels, text editors,
    tabs, a group, property rows, progress bars, scrollbars, a toolbar and a progress
    gauge. Hover and press are shown by forcing those states in the painting.

    Used by the screenshot tests and the painting benchmark. Message thread only.
*/
class WidgetGallery : public juce::Component
{
public:
    WidgetGallery();
    ~WidgetGallery() override;

    void paint (juce::Graphics&) override;

    static constexpr int width = 1200;
    static constexpr int height = 800;

    /** A text button that paints in the states given, whatever the mouse does. */
    class ShownButton;
    /** A toggle button that paints in the states given. */
    class ShownToggle;

    /** The plain button shown toggled on: its body is the theme's accent. */
    juce::Component& toggledButton();

private:
    double halfDone = 0.3, busy = -1.0; // the values that the progress bars show
    juce::OwnedArray<juce::Component> widgets;
    juce::Component* toggled = nullptr;
};
