#pragma once

#include "views/ViewScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A ViewScrollbar with a zoom slider beside it and, on the vertical bar, a small fit
    button ("A") below it.

    The slider runs backwards, so that moving it right (or up) zooms in: its right (top)
    end is the smallest zoom factor, its left (bottom) end the largest. The horizontal
    bar zooms the ViewModel's time range itself; the vertical bar's slider and its fit
    button are handled by the note editor, which sets their handlers. Built by the
    editor shell, laid out by the workspace; message thread only.
*/
class ViewScrollbarWithZoom : public juce::Component,
                              private juce::Slider::Listener
{
public:
    /** @param verticalMinimumZoom  the smallest factor of the vertical slider (0.1)
        The last argument plays no part. */
    ViewScrollbarWithZoom (ViewModel& model, bool vertical, double verticalMinimumZoom, double);
    ~ViewScrollbarWithZoom() override;

    void resized() override;

    ViewModel& viewModel;
    ViewScrollbar scrollbar;
    juce::Slider zoomSlider;
    juce::TextButton fitButton { "A" };
    const bool vertical;

private:
    void sliderValueChanged (juce::Slider* slider) override;

    JUCE_DECLARE_NON_COPYABLE (ViewScrollbarWithZoom)
};
