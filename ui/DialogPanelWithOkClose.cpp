#include "ui/DialogPanelWithOkClose.h"

namespace
{
constexpr int buttonWidth = 90;
constexpr int buttonHeight = 30;
constexpr int buttonGap = 10;
} // namespace

DialogPanelWithOkClose::DialogPanelWithOkClose (juce::Component* content,
                                                int border,
                                                juce::Colour background,
                                                bool showOkButton,
                                                bool showCancelButton)
    : contentComponent (content),
      backgroundColour (background),
      borderSize (border)
{
    jassert (contentComponent != nullptr);
    addAndMakeVisible (*contentComponent);

    // "OnDlg" gives the buttons the dialog style of the look and feel.
    okButton.setButtonText ("Ok");
    okButton.setName ("OnDlg");
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    okButton.onClick = [this] { close (true); };
    addChildComponent (okButton);
    okButton.setVisible (showOkButton);

    cancelButton.setButtonText ("Cancel");
    cancelButton.setName ("OnDlg");
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton.onClick = [this] { close (false); };
    addChildComponent (cancelButton);
    cancelButton.setVisible (showCancelButton);

    // Keys reach the panel wherever the focus is in it.
    setWantsKeyboardFocus (true);

    setSize (contentComponent->getWidth() + borderSize * 2, contentComponent->getHeight() + borderSize * 2 + buttonStripHeight);
}

DialogPanelWithOkClose::~DialogPanelWithOkClose()
{
    // The content goes first, out of the window: a page that puts the stored theme back
    // while it goes makes every window lay itself out again, this one included.
    auto content = std::move (contentComponent);
    removeChildComponent (content.get());
    content.reset();
}

void DialogPanelWithOkClose::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

bool DialogPanelWithOkClose::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancelButton.triggerClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        okButton.triggerClick();
        return true;
    }
    return false;
}

void DialogPanelWithOkClose::resized()
{
    auto area = getLocalBounds().reduced (borderSize);
    auto strip = area.removeFromBottom (buttonStripHeight);
    if (contentComponent != nullptr)
        contentComponent->setBounds (area);

    // Visible buttons from the right: Cancel outermost, Ok to its left.
    strip.removeFromRight (buttonGap);
    for (auto* button : { &cancelButton, &okButton })
    {
        if (! button->isVisible())
            continue;
        button->setBounds (strip.removeFromRight (buttonWidth).withSizeKeepingCentre (buttonWidth, buttonHeight));
        strip.removeFromRight (buttonGap);
    }
}

void DialogPanelWithOkClose::close (bool ok)
{
    // Return can reach both the key handler and the button's shortcut.
    if (closed)
        return;

    if (closeCallback && ! closeCallback (ok))
        return;

    closed = true;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (ok ? 1 : 0);
}
