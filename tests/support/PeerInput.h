#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lyrax::test
{
/** Mouse, wheel, magnify and key input sent to a window through its juce::ComponentPeer,
    the way the window system delivers it: the framework finds the component under the
    mouse, sends enter and exit, hover, drag and click, honours modal blocking, and routes
    keys to the focused component and its key listeners.

    Make one for the component to drive; positions are in that component's coordinates
    and it must be showing in a window on the desktop. Message thread only.

    The framework asks the window system for the live pointer position in places (hover
    checks such as Component::isMouseOver, the tooltip window), so every mouse call first
    moves the window system's pointer to the same place and waits until the window has
    handled that move. The window system knows of no button held, though: code that asks
    it for the live button state (a pop-up menu dragged through with the button down,
    drag and drop) sees none. The destructor releases a button still held and parks the
    pointer in the screen's bottom-right corner.

    The pointer and the keyboard focus are one per display: a test that uses this class,
    that needs keyboard focus, or whose pixels depend on hover must run alone on the
    display. Name its suite with the suffix "XDisplay" (for example
    TEST_F (ButtonStatesXDisplay, ...)): such tests run on an X server of their own
    (tests/CMakeLists.txt).
*/
class PeerInput
{
public:
    explicit PeerInput (juce::Component& target);
    ~PeerInput();

    /** Moves the mouse without buttons: enter, exit and hover follow. */
    void moveTo (juce::Point<float> position);

    /** Moves the mouse out of the window: the component under it gets its exit. */
    void leaveWindow();

    /** Presses a mouse button (left by default, plus any keyboard modifiers in `mods`).
        Moves there first when the mouse is elsewhere. */
    void press (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

    /** Moves the mouse with the pressed buttons held. */
    void dragTo (juce::Point<float> position);

    /** Releases the held buttons at `position`. */
    void release (juce::Point<float> position);

    /** press and release at one place. */
    void click (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

    /** Turns the wheel over `position`: deltas as the framework's wheel details, with
        the keyboard modifiers `keys` held (and any button still pressed). */
    void wheel (juce::Point<float> position, float deltaX, float deltaY, juce::ModifierKeys keys = {});

    /** A pinch or trackpad magnify gesture over `position`; 1 leaves the scale. */
    void magnify (juce::Point<float> position, float scaleFactor, juce::ModifierKeys keys = {});

    /** Presses and releases a key: key-state changes, key listeners and keyPressed run
        for the focused component (or the modal one), Tab moves the focus. Returns
        whether a component used the key. */
    bool pressKey (const juce::KeyPress& key);

    /** Gives `component` the keyboard focus and waits until it has it (the window system
        must first give its window the focus). Returns whether it got it. */
    static bool giveKeyboardFocus (juce::Component& component);

    /** Moves the window system's pointer to the screen's bottom-right corner, where no
        test window is, so that windows opened next get no hover from it. */
    static void parkPointer();

private:
    juce::ComponentPeer& peer() const;
    juce::Point<float> toPeer (juce::Point<float> position) const;
    juce::Point<float> toScreen (juce::Point<float> position) const;
    void send (juce::Point<float> position, juce::ModifierKeys mods);
    void placePointer (juce::Point<float> position);
    void sendWithKeysHeld (juce::Point<float> position, juce::ModifierKeys mods);
    /** Brings the pointer over `position` for a wheel or pinch, with `keys` and any held
        button as the current modifiers. */
    void pointAtWithKeys (juce::Point<float> position, juce::ModifierKeys keys);

    juce::Component::SafePointer<juce::Component> target; // the window may close under a test
    juce::ModifierKeys heldButtons;
    juce::Point<float> lastPosition;
    bool movedPointer = false;
};
} // namespace lyrax::test
