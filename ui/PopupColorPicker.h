#pragma once

#include "ui/ColorPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the colour row's call-out: the row's ColorPicker, kept in step with
    the row's colour value both ways.

    A colour the user picks is written to the value at once as eight upper-case
    hexadecimal digits, alpha first; a change of the value from elsewhere moves the
    picker. The picker is shown as a child but belongs to the row, which keeps it for the
    next pop-up. Message thread only.
*/
class PopupColorPicker : public juce::Component, public juce::ChangeListener, public juce::Value::Listener
{
public:
    /** `colour` refers to the row's value; `picker` must outlive this pop-up. */
    PopupColorPicker (const juce::Value& colour, juce::Colour defaultColour, ColorPicker* picker);

    /** Stops listening to the picker and runs onDismissed. */
    ~PopupColorPicker() override;

    /** Run when the pop-up goes (its call-out closed). */
    std::function<void()> onDismissed;

    /** The bound colour: the default while the value's text is empty. */
    juce::Colour getColour() const;

    /** Writes `colour` to the value unless it is the bound colour already. */
    void setColour (juce::Colour colour);

    /** Lets go of the picker and forgets onDismissed, for an owner that goes before the
        pop-up does. */
    void detach();

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;

private:
    void detachPicker();

    ColorPicker* picker; // null once detached
    juce::Value colourValue;
    juce::Colour defaultColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupColorPicker)
};
