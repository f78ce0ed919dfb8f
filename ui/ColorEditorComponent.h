#pragma once

#include "ui/ColorPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The clickable swatch of a colour row: the colour over a checkerboard with its text,
    eight upper-case hexadecimal digits, alpha first.

    A left click opens one call-out with the row's ColorPicker; further clicks are
    ignored until it has closed. The pop-up opens asynchronously and only while the
    swatch still exists; a swatch destroyed while its pop-up is open closes the pop-up
    first. A disabled swatch (or one inside a disabled parent) is dark grey and ignores
    clicks. Message thread only.
*/
class ColorEditorComponent : public juce::Component, public juce::Value::Listener
{
public:
    /** `colour` is the bound value (colour text, empty for `defaultColour`); `picker` is
        taken over and shown in every pop-up. */
    ColorEditorComponent (const juce::Value& colour, juce::Colour defaultColour, std::unique_ptr<ColorPicker> picker);
    ~ColorEditorComponent() override;

    /** The bound colour: the default while the value's text is empty. */
    juce::Colour getColour() const;

    /** The pop-up's call-out while one is open, else null. */
    juce::CallOutBox* getCallOutBox() const noexcept { return callOutBox.getComponent(); }

    /** Whether a pop-up is open or about to open. */
    bool isPopupActive() const noexcept { return popupActive; }

    ColorPicker& getPicker() const noexcept { return *picker; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void valueChanged (juce::Value&) override;

    /** The size of the pop-up's picker. */
    static constexpr int popupWidth = 300;
    static constexpr int popupHeight = 400;

private:
    void showPopup();

    juce::Value colourValue;
    juce::Colour lastColour;
    juce::Colour defaultColour;
    std::unique_ptr<ColorPicker> picker;
    bool popupActive = false;
    juce::Component::SafePointer<juce::CallOutBox> callOutBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ColorEditorComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorEditorComponent)
};
