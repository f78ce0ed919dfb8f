#include "tests/support/PeerInput.h"

#include "tests/support/MessagePump.h"

#include <X11/Xlib.h>
#undef KeyPress // an X event type, not juce::KeyPress

namespace lyrax::test
{
namespace
{
    // How long a move of the window system's pointer may take to reach the window (on a
    // loaded machine a second was seen not to be enough: the motion then arrived in the
    // middle of the next press, as a drag). A window that another one covers never sees
    // it; the input then goes on without it.
    constexpr int pointerMoveTimeoutMs = 3000;

    // How long a new window may take to appear on the screen.
    constexpr int windowMapTimeoutMs = 5000;

    // A connection of our own, to ask the server about windows.
    Display* display()
    {
        static Display* connection = XOpenDisplay (nullptr);
        return connection;
    }

    // Whether the server shows the window: only then does it get the pointer's events.
    bool isViewable (juce::ComponentPeer& peer)
    {
        XWindowAttributes attributes;
        return display() != nullptr
               && XGetWindowAttributes (display(), (::Window) (juce::pointer_sized_uint) peer.getNativeHandle(), &attributes) != 0
               && attributes.map_state == IsViewable;
    }

    // Moves the window system's pointer onto a window and waits until the window has handled
    // the motion event that the server sends for it, so that the event cannot arrive later,
    // in the middle of the input that follows. The framework's handler of every pointer
    // motion replaces the keyboard modifiers with the server's, and the test display has no
    // key held: a marker modifier set before the move tells when that has happened. (A
    // pointer that leaves the window is reported only as a crossing, which the framework
    // ignores while a button is held; such moves are not waited for, and their late arrival
    // changes nothing.)
    void movePointerOntoWindowAndWait (juce::Point<int> screenPosition)
    {
        const auto keys = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = keys.withFlags (juce::ModifierKeys::altModifier);
        juce::Desktop::setMousePosition (screenPosition);
        pumpUntil ([] { return ! juce::ModifierKeys::currentModifiers.isAltDown(); }, pointerMoveTimeoutMs);
        juce::ModifierKeys::currentModifiers = keys;
    }
} // namespace

PeerInput::PeerInput (juce::Component& targetToDrive)
    : target (&targetToDrive)
{
    jassert (target->getPeer() != nullptr); // the component must be showing in a window
    if (auto* windowPeer = target->getPeer())
        pumpUntil ([windowPeer] { return isViewable (*windowPeer); }, windowMapTimeoutMs);
}

PeerInput::~PeerInput()
{
    if (target == nullptr || target->getPeer() == nullptr)
        return;
    if (heldButtons.isAnyMouseButtonDown())
        release (lastPosition);
    if (movedPointer)
        leaveWindow();
}

juce::ComponentPeer& PeerInput::peer() const
{
    auto* windowPeer = target != nullptr ? target->getPeer() : nullptr;
    jassert (windowPeer != nullptr); // the target is gone or no longer in a window
    return *windowPeer;
}

juce::Point<float> PeerInput::toScreen (juce::Point<float> position) const
{
    jassert (target != nullptr);
    return target->localPointToGlobal (position);
}

juce::Point<float> PeerInput::toPeer (juce::Point<float> position) const
{
    return peer().globalToLocal (toScreen (position));
}

void PeerInput::send (juce::Point<float> position, juce::ModifierKeys mods)
{
    // The window system's own handlers update the global modifiers before they report
    // an event; code that reads them then sees the buttons held.
    juce::ModifierKeys::currentModifiers = mods;
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                             toPeer (position),
                             mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::Time::currentTimeMillis());
    lastPosition = position;
}

void PeerInput::placePointer (juce::Point<float> position)
{
    const auto screenPosition = toScreen (position).roundToInt();
    if (juce::Desktop::getMousePosition() == screenPosition)
        return;
    movedPointer = true;
    if (peer().getComponent().getScreenBounds().contains (screenPosition))
        movePointerOntoWindowAndWait (screenPosition);
    else
        juce::Desktop::setMousePosition (screenPosition);
}

void PeerInput::moveTo (juce::Point<float> position)
{
    jassert (! heldButtons.isAnyMouseButtonDown()); // while a button is held, use dragTo
    placePointer (position);
    send (position, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
}

void PeerInput::leaveWindow()
{
    jassert (! heldButtons.isAnyMouseButtonDown());
    const auto keys = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    const auto windowBounds = peer().getComponent().getScreenBounds();
    const auto outside = windowBounds.getTopLeft().toFloat() - juce::Point<float> (8.0f, 8.0f);
    send (target->getLocalPoint (nullptr, outside), keys);
    parkPointer();
}

void PeerInput::press (juce::Point<float> position, juce::ModifierKeys mods)
{
    jassert (mods.isAnyMouseButtonDown()); // say which button is pressed
    jassert (! heldButtons.isAnyMouseButtonDown());
    moveTo (position);
    heldButtons = mods;
    send (position, mods);
}

void PeerInput::dragTo (juce::Point<float> position)
{
    jassert (heldButtons.isAnyMouseButtonDown()); // press first
    juce::ModifierKeys::currentModifiers = heldButtons;
    if (heldButtons.withoutMouseButtons() == juce::ModifierKeys())
    {
        placePointer (position);
        send (position, heldButtons);
        return;
    }
    sendWithKeysHeld (position, heldButtons);
    juce::ModifierKeys::currentModifiers = heldButtons;
}

void PeerInput::release (juce::Point<float> position)
{
    jassert (heldButtons.isAnyMouseButtonDown()); // press first
    juce::ModifierKeys::currentModifiers = heldButtons;
    const auto keys = heldButtons.withoutMouseButtons();
    // A release where the last event was sent (a click) is not preceded by a drag.
    if (keys != juce::ModifierKeys() && position != lastPosition)
        sendWithKeysHeld (position, heldButtons);
    else
        placePointer (position);
    heldButtons = {};
    send (position, keys);
}

void PeerInput::sendWithKeysHeld (juce::Point<float> position, juce::ModifierKeys mods)
{
    // The window system's own motion events carry its key state, where no key is held,
    // and may arrive late; handled after ours they would be the drag the component
    // sees last. So the pointer moves first, its events are handled, and ours follows a
    // hundredth of a pixel off the window system's whole pixel, so that it is not taken
    // for a repeat of the same position.
    placePointer (position);
    if (display() != nullptr)
        XSync (display(), False);
    pumpMessages (10);
    juce::ModifierKeys::currentModifiers = mods;
    const auto pixel = position.roundToInt().toFloat();
    send (position == pixel ? pixel.translated (0.0f, 0.01f) : position, mods);
}

void PeerInput::click (juce::Point<float> position, juce::ModifierKeys mods)
{
    press (position, mods);
    release (position);
}

void PeerInput::pointAtWithKeys (juce::Point<float> position, juce::ModifierKeys keys)
{
    if (heldButtons.isAnyMouseButtonDown())
        placePointer (position);
    else
        moveTo (position);
    juce::ModifierKeys::currentModifiers = keys.withFlags (heldButtons.getRawFlags());
}

void PeerInput::wheel (juce::Point<float> position, float deltaX, float deltaY, juce::ModifierKeys keys)
{
    const juce::ScopedValueSetter<juce::ModifierKeys> held (juce::ModifierKeys::currentModifiers,
                                                            keys.withFlags (heldButtons.getRawFlags()));
    pointAtWithKeys (position, keys);
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                             toPeer (position),
                             juce::Time::currentTimeMillis(),
                             details);
}

void PeerInput::magnify (juce::Point<float> position, float scaleFactor, juce::ModifierKeys keys)
{
    const juce::ScopedValueSetter<juce::ModifierKeys> held (juce::ModifierKeys::currentModifiers,
                                                            keys.withFlags (heldButtons.getRawFlags()));
    pointAtWithKeys (position, keys);
    peer().handleMagnifyGesture (juce::MouseInputSource::InputSourceType::mouse,
                                 toPeer (position),
                                 juce::Time::currentTimeMillis(),
                                 scaleFactor);
}

bool PeerInput::pressKey (const juce::KeyPress& key)
{
    // As the window system's key handler does: modifiers first, then key down, the key
    // itself and key up. The key may close the window and delete the target.
    auto safeTarget = target;
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = key.getModifiers().withFlags (heldButtons.getRawFlags());
    peer().handleModifierKeysChange();
    peer().handleKeyUpOrDown (true);

    auto* windowPeer = safeTarget != nullptr ? safeTarget->getPeer() : nullptr;
    const auto used = windowPeer != nullptr && windowPeer->handleKeyPress (key);

    windowPeer = safeTarget != nullptr ? safeTarget->getPeer() : nullptr;
    if (windowPeer != nullptr)
        windowPeer->handleKeyUpOrDown (false);
    juce::ModifierKeys::currentModifiers = previous;
    if (windowPeer != nullptr)
        windowPeer->handleModifierKeysChange();
    return used;
}

bool PeerInput::giveKeyboardFocus (juce::Component& component)
{
    return pumpUntil (
        [&component] {
            if (! component.hasKeyboardFocus (false))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus (false);
        },
        5000);
}

void PeerInput::parkPointer()
{
    if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (screen->totalArea.getBottomRight() - juce::Point<int> (1, 1));
    // Asking for the position makes the move reach the server before anything else.
    juce::ignoreUnused (juce::Desktop::getMousePosition());
}
} // namespace lyrax::test
