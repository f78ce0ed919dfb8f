/*
 * Shows a bound colour as a swatch and opens a call-out to edit it. The colour lives in a shared
 * juce::Value: the pop-up is given that value, and a change to it comes back through
 * valueChanged(), which repaints. popupActive covers the time from the click until the pop-up
 * reports its dismissal, and callOutBox points to the open call-out.
 */
#include "ui/ColorEditorComponent.h"

#include "ui/PopupColorPicker.h"

namespace
{
bool isEnabledWithParents (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}
} // namespace

ColorEditorComponent::ColorEditorComponent (const juce::Value& colour,
                                            juce::Colour defaultColourToUse,
                                            std::unique_ptr<ColorPicker> pickerToUse)
    : defaultColour (defaultColourToUse),
      picker (std::move (pickerToUse))
{
    // referTo() shares the source of the caller's value instead of copying its content, so edits
    // are seen on both sides.
    colourValue.referTo (colour);
    lastColour = getColour();
    colourValue.addListener (this);
}

ColorEditorComponent::~ColorEditorComponent()
{
    colourValue.removeListener (this);

    // The pop-up shows our picker and reports back to us: cut it loose and close it. The
    // framework deletes the call-out, with the pop-up, later.
    if (auto* box = callOutBox.getComponent())
    {
        // detach() comes before closing because the pop-up outlives this destructor, while the
        // picker and the onDismissed callback's target do not.
        for (auto* child : box->getChildren())
            if (auto* popup = dynamic_cast<PopupColorPicker*> (child))
                popup->detach();
        box->setVisible (false);
        box->exitModalState (0);
    }
}

juce::Colour ColorEditorComponent::getColour() const
{
    const auto text = colourValue.toString();
    return text.isEmpty() ? defaultColour : juce::Colour::fromString (text);
}

void ColorEditorComponent::paint (juce::Graphics& g)
{
    if (! isEnabledWithParents (*this))
    {
        g.fillAll (juce::Colours::darkgrey);
        return;
    }

    const auto colour = getColour();
    // The colour is blended into both cell colours beforehand, so an opaque colour hides the
    // pattern and a transparent one lets it show.
    g.fillCheckerBoard (getLocalBounds().toFloat(),
                        10.0f,
                        10.0f,
                        juce::Colour (0xffdddddd).overlaidWith (colour),
                        juce::Colours::white.overlaidWith (colour));

    g.setColour (juce::Colours::white.overlaidWith (colour).contrasting());
    g.setFont (juce::Font (static_cast<float> (getHeight()) * 0.6f, juce::Font::bold));
    g.drawFittedText (colour.toDisplayString (true), getLocalBounds().reduced (2, 1), juce::Justification::centred, 1);
}

void ColorEditorComponent::valueChanged (juce::Value&)
{
    // Colours are compared, not texts: going from empty text to the default's own text needs no
    // repaint.
    const auto colour = getColour();
    if (colour == lastColour)
        return;

    lastColour = colour;
    repaint();
}

void ColorEditorComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabledWithParents (*this) || e.mods.isPopupMenu() || popupActive)
        return;

    // Set before the call is queued, so a second click arriving ahead of showPopup() is already
    // ignored.
    popupActive = true;
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<ColorEditorComponent> (this)] {
        if (auto* swatch = weakThis.get())
            swatch->showPopup();
    });
}

void ColorEditorComponent::showPopup()
{
    // The picker is lent as a raw pointer and stays owned by the swatch, ready for the next
    // pop-up.
    auto popup = std::make_unique<PopupColorPicker> (colourValue, defaultColour, picker.get());
    popup->setSize (popupWidth, popupHeight);
    popup->onDismissed = [this] {
        popupActive = false;
        callOutBox = nullptr;
    };

    callOutBox = &juce::CallOutBox::launchAsynchronously (std::move (popup), getScreenBounds(), nullptr);
}
