#pragma once

#include "model/ViewModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A scroll bar bound to a ViewModel: the horizontal one to the total and visible time
    ranges, the vertical one to the note editor's vertical total and visible ranges.

    The bar keeps no state of its own: it shows what the model announces and writes the
    user's moves back through the model's setters. A press raises the model's
    user-interaction count until its release. Owned by ViewScrollbarWithZoom; message
    thread only.
*/
class ViewScrollbar : public juce::ScrollBar,
                      private juce::ScrollBar::Listener,
                      private ViewModel::Listener
{
public:
    ViewScrollbar (ViewModel& model, bool isVertical);
    ~ViewScrollbar() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    ViewModel& viewModel;
    /** True between a press on the bar and its release; other views read it. */
    bool pressed = false;
    const bool vertical;

private:
    void onTotalRangeChanged (const juce::Range<double>& range) override;
    void onVisibleRangeChanged (const juce::Range<double>& range) override;
    void onVerticalTotalRangeChanged (double total) override;
    void onVerticalVisibleRangeChanged (const juce::Range<double>& range) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    JUCE_DECLARE_NON_COPYABLE (ViewScrollbar)
};
