#pragma once

#include "model/ViewModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Click-drag panning of the time axis, shared by the timeline components that offer
    it (the ruler and the track rows).

    The owner decides in its own mouseDown whether a press starts a pan (beginPan) and
    ends it in its mouseUp (endPan); in between, mouseDrag moves the ViewModel's visible
    range with the mouse: dragging right shows earlier times. Owned by the component it
    works for; message thread only.
*/
class GrabbyPanAddin
{
public:
    GrabbyPanAddin (juce::Component& owner, ViewModel& viewModel);

    /** A pan is possible with the middle button down, or with Shift and Ctrl held
        without Alt: the owner then shows the dragging hand, otherwise the default
        cursor. Returns whether a pan is possible. */
    bool mouseMove (juce::ModifierKeys mods);

    /** Moves the visible range while a pan is under way; nothing otherwise. */
    void mouseDrag (const juce::MouseEvent& event);

    /** Starts a pan from the present visible start. */
    void beginPan();

    /** Ends a pan under way; the owner's cursor returns to the default. */
    void endPan();

    bool isPanning() const noexcept { return dragging; }

private:
    juce::Component* component;
    ViewModel* viewModel;
    double dragStartVisibleStart = 0.0; // seconds
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (GrabbyPanAddin)
};
