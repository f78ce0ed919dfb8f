// The shared GUI test support: screenshots and input sent through a window's peer.

#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace
{
using lyrax::test::PeerInput;

// Counts what reaches a component from the mouse.
class CountingComponent : public juce::Component
{
public:
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override { wheelDeltaY += wheel.deltaY; }
    void mouseMagnify (const juce::MouseEvent&, float scale) override { magnification *= scale; }

    // The sum starts at 0 and the product at 1, so a single event leaves exactly its own value and
    // an event delivered twice would show.
    float wheelDeltaY = 0.0f;
    float magnification = 1.0f;
};

// A window of two buttons and a counting area, on the desktop away from the screen's
// centre.
class InputWindow : public juce::Component, public juce::KeyListener
{
public:
    InputWindow()
    {
        for (auto* button : { &first, &second })
        {
            // Needed for the keyboard test: Tab and giveKeyboardFocus have to be able to reach
            // both buttons.
            button->setWantsKeyboardFocus (true);
            addAndMakeVisible (*button);
        }
        first.onClick = [this] { ++firstClicks; };
        addAndMakeVisible (area);
        // The window listens to its own keys. A key that the focused button does not use climbs to
        // the parent, which is how it gets here.
        addKeyListener (this);
        // Sets the size after the children were added; the call runs resized, which places them.
        setBounds (60, 60, 300, 120);
        addToDesktop (0);
        setVisible (true);
    }

    ~InputWindow() override { removeKeyListener (this); }

    void resized() override
    {
        first.setBounds (10, 10, 100, 40);
        second.setBounds (120, 10, 100, 40);
        area.setBounds (10, 60, 280, 50);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // False lets other keys go on, so Tab can still move the focus and Return can still click.
        if (key.getKeyCode() != 'k')
            return false;
        ++keyListenerCalls;
        return true;
    }

    juce::TextButton first { "First" };
    juce::TextButton second { "Second" };
    CountingComponent area;
    int firstClicks = 0;
    int keyListenerCalls = 0;
};

// In the component's own coordinates, so it fits a PeerInput made for that same component, not one
// made for the window.
juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

TEST (PeerInputXDisplay, MouseMovesHoverPressDragAndClickAsTheWindowSystemWould)
{
    InputWindow window;
    PeerInput input (window.first);
    const auto centre = centreOf (window.first);

    input.moveTo (centre);
    EXPECT_TRUE (window.first.isOver());
    EXPECT_TRUE (window.first.isMouseOver (true)); // the live pointer agrees

    input.press (centre);
    EXPECT_TRUE (window.first.isDown());
    // 200 pixels below the centre is off the 40-pixel-high button and below the 120-pixel-high
    // window as well.
    input.dragTo (centre + juce::Point<float> (0.0f, 200.0f));
    input.release (centre + juce::Point<float> (0.0f, 200.0f));
    EXPECT_FALSE (window.first.isDown());
    EXPECT_EQ (window.firstClicks, 0); // released off the button

    input.click (centre);
    EXPECT_EQ (window.firstClicks, 1);
    EXPECT_TRUE (window.first.isOver());

    input.leaveWindow();
    EXPECT_FALSE (window.first.isOver());
}

TEST (PeerInputXDisplay, WheelAndMagnifyReachTheComponentUnderTheMouse)
{
    InputWindow window;
    PeerInput input (window.area);

    // The amounts are powers of two or sums of them, which a float holds exactly.
    input.wheel (centreOf (window.area), 0.0f, 0.25f);
    input.magnify (centreOf (window.area), 1.5f);

    EXPECT_FLOAT_EQ (window.area.wheelDeltaY, 0.25f);
    EXPECT_FLOAT_EQ (window.area.magnification, 1.5f);
}

TEST (PeerInputXDisplay, AModalComponentBlocksClicksOnTheWindowBehindIt)
{
    InputWindow window;
    juce::Component modal;
    // The window ends at x = 360 and this component starts at 400. It does not cover the button,
    // so a blocked click is due to the modal state and not to overlap.
    modal.setBounds (400, 60, 100, 100);
    modal.addToDesktop (0);
    modal.setVisible (true);
    modal.enterModalState (false);

    PeerInput (window.first).click (centreOf (window.first));
    EXPECT_EQ (window.firstClicks, 0);

    modal.exitModalState (0);
    // JUCE finishes the end of a modal state through the message loop, so it is run before the
    // second click.
    lyrax::test::pumpMessages (10);
    PeerInput (window.first).click (centreOf (window.first));
    EXPECT_EQ (window.firstClicks, 1);
}

TEST (PeerInputXDisplay, KeysReachTheFocusedComponentItsListenersAndTabMovesTheFocus)
{
    InputWindow window;
    ASSERT_TRUE (PeerInput::giveKeyboardFocus (window.first));
    PeerInput input (window.first);

    EXPECT_TRUE (input.pressKey (juce::KeyPress ('k')));
    EXPECT_EQ (window.keyListenerCalls, 1);

    // Goes from the first button to the second, and Shift with Tab goes back. The focus must be on
    // the first again for the Return check below.
    EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (window.second.hasKeyboardFocus (false));

    EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (window.first.hasKeyboardFocus (false));

    EXPECT_TRUE (input.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return makes a button post its click as a message, so the count goes up when the loop runs
    // and not inside pressKey.
    EXPECT_TRUE (lyrax::test::pumpUntil ([&window] { return window.firstClicks == 1; })); // a focused button clicks on Return
}

TEST (Screenshot, WritesAWindowWithItsTitleBarAsAPngUnderTheSuitesFolder)
{
    juce::DocumentWindow window ("Screenshot", juce::Colours::darkcyan, juce::DocumentWindow::closeButton, false);
    // JUCE must draw the title bar itself; a native one belongs to the window system and would be
    // missing from the picture.
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (24);
    window.setSize (200, 100);

    const auto file = lyrax::test::saveScreenshot (window, "window");

    // The folder carries the name of the test suite and the file the name passed in.
    EXPECT_EQ (file, lyrax::test::screenshotFolder().getChildFile ("Screenshot/window.png"));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), window.getLocalBounds());
    // y = 80 is well below the 24-pixel title bar and inside the border. PNG is lossless, so the
    // colour can be compared exactly.
    EXPECT_EQ (image.getPixelAt (100, 80), juce::Colours::darkcyan); // the content's background
}
} // namespace
