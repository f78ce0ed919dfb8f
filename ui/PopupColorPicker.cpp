/*
 * Binds a borrowed picker to a colour value and carries changes both ways. A pick reaches the
 * value through changeListenerCallback(), and a change of the value reaches the picker through
 * valueChanged(). Comparing colours before writing stops the two from echoing each other.
 */
#include "ui/PopupColorPicker.h"

PopupColorPicker::PopupColorPicker (const juce::Value& colour, juce::Colour defaultColourToUse, ColorPicker* pickerToShow)
    : picker (pickerToShow),
      defaultColour (defaultColourToUse)
{
    colourValue.referTo (colour);

    jassert (picker != nullptr); // the row always hands over its picker
    picker->setName ("Colour");
    addAndMakeVisible (*picker);
    picker->setCurrentColour (getColour());
    picker->addChangeListener (this);
    colourValue.addListener (this);
}

PopupColorPicker::~PopupColorPicker()
{
    detachPicker();

    if (onDismissed)
        onDismissed();
}

void PopupColorPicker::detach()
{
    detachPicker();
    onDismissed = nullptr;
}

// May run twice, since the destructor calls it again after detach(); the null picker marks the
// work as done. The picker is only removed as a child, not deleted.
void PopupColorPicker::detachPicker()
{
    colourValue.removeListener (this);
    if (picker == nullptr)
        return;

    picker->removeChangeListener (this);
    removeChildComponent (picker);
    picker = nullptr;
}

juce::Colour PopupColorPicker::getColour() const
{
    const auto text = colourValue.toString();
    return text.isEmpty() ? defaultColour : juce::Colour::fromString (text);
}

void PopupColorPicker::setColour (juce::Colour colour)
{
    if (colour == getColour())
        return;
    colourValue = colour.toDisplayString (true);
}

void PopupColorPicker::resized()
{
    if (picker != nullptr)
        picker->setBounds (getLocalBounds());
}

void PopupColorPicker::childBoundsChanged (juce::Component* child)
{
    // The pop-up takes the picker's size. resized() then sets the same bounds again, which changes
    // nothing, so the two do not loop.
    if (child != nullptr)
        setSize (child->getWidth(), child->getHeight());
}

void PopupColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (picker == nullptr)
        return;
    const auto colour = picker->getCurrentColour();
    if (colour != getColour())
        setColour (colour);
}

void PopupColorPicker::valueChanged (juce::Value&)
{
    if (picker != nullptr)
        picker->setCurrentColour (getColour());
}
