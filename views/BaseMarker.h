#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A handle on the bar ruler whose outline is also its hit area; it passes its mouse
    events to a callback (the loop strip that holds it). Message thread only. */
class BaseMarker : public juce::Component
{
public:
    /** Receives the mouse events of a handle, with the handle they happened on. */
    class LoopMarkerEventCallback
    {
    public:
        virtual ~LoopMarkerEventCallback() = default;
        virtual void onMouseDown (BaseMarker& marker, const juce::MouseEvent& event) = 0;
        virtual void onMouseDrag (BaseMarker& marker, const juce::MouseEvent& event) = 0;
        virtual void onMouseUp (BaseMarker& marker, const juce::MouseEvent& event) = 0;
        virtual void onDoubleClick (BaseMarker& marker, const juce::MouseEvent& event) = 0;
    };

    /** `callback` must outlive the handle. */
    explicit BaseMarker (LoopMarkerEventCallback& callback);

    // Passed to the callback while the handle and its parents are enabled.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** True inside the outline only. */
    bool hitTest (int x, int y) override;

    void resized() override;

    /** The outline, in the handle's coordinates. */
    const juce::Path& getPath() const noexcept { return m_path; }

protected:
    /** Makes the outline of a handle that fills `area`. */
    virtual void createPath (juce::Rectangle<float> area, juce::Path& path) = 0;

    LoopMarkerEventCallback* m_callback;
    juce::Path m_path;

    JUCE_DECLARE_NON_COPYABLE (BaseMarker)
};
