/*
 * Lays out a scroll bar with its zoom slider, plus a fit button when vertical, and turns moves of
 * the horizontal slider into a new visible time range. The slider's value is the visible length as
 * a share of the total's end time. The range is scaled around a reference time chosen by the
 * model, so that this time keeps its relative place in the view. The result goes to the model
 * alone, not directly to the scroll bar.
 */
#include "views/ViewScrollbarWithZoom.h"

namespace
{
/** A range from `smallest` to `largest` that a slider walks backwards: proportion 0 is
    the largest value, 1 the smallest. */
juce::NormalisableRange<double> backwardsRange (double smallest, double largest)
{
    // For 0.1 to 1, proportion 0 gives 1, 0.5 gives 0.55 and 1 gives 0.1. The second function is
    // the inverse; its test for equal ends avoids dividing zero by zero.
    return { smallest, largest,
             [] (double a, double b, double proportion) { return b - (b - a) * proportion; },
             [] (double a, double b, double value) { return a == b ? 0.0 : (value - b) / (a - b); },
             nullptr };
}

constexpr int longestSlider = 70;
constexpr int shortestShownSlider = 29; // the slider shows only when 0.3 × the length exceeds 28
constexpr int tallestFitButton = 18;
} // namespace

ViewScrollbarWithZoom::ViewScrollbarWithZoom (ViewModel& model, bool isVertical, double verticalMinimumZoom, double)
    : viewModel (model),
      scrollbar (model, isVertical),
      vertical (isVertical)
{
    if (vertical)
        zoomSlider.setNormalisableRange (backwardsRange (verticalMinimumZoom, 1.0));
    else
        zoomSlider.setNormalisableRange (backwardsRange (viewModel.zoomMin, viewModel.zoomMax));

    zoomSlider.setDoubleClickReturnValue (true, 1.0);
    zoomSlider.setSliderStyle (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomSlider.setTooltip ("Zoom in/out");
    zoomSlider.addListener (this);

    addAndMakeVisible (zoomSlider);
    addAndMakeVisible (scrollbar);

    if (vertical)
    {
        fitButton.getProperties().set ("compactAutoFit", true);
        addAndMakeVisible (fitButton);
    }
}

ViewScrollbarWithZoom::~ViewScrollbarWithZoom()
{
    zoomSlider.removeListener (this);
}

void ViewScrollbarWithZoom::resized()
{
    const auto w = juce::jmax (0, getWidth());
    const auto h = juce::jmax (0, getHeight());
    // The slider takes 0.3 of the length, at most 70 pixels. A length of 300 gives 70, 200 gives
    // 60, and 90 gives 27, which hides the slider and leaves its space to the bar.
    const auto q = juce::roundToInt (0.3 * (vertical ? h : w));
    const auto d = juce::jmin (longestSlider, q);
    const auto sliderShown = q >= shortestShownSlider;
    zoomSlider.setVisible (sliderShown);

    if (vertical)
    {
        // Space is handed out from the bottom up: fit button, slider, then the bar with what is
        // left. At height 200 the button's share starts at 182, the slider covers 122 to 182 and
        // the bar 0 to 122.
        const auto e = juce::jmin (h, tallestFitButton);
        fitButton.setBounds (0, h - e + 1, juce::jmax (0, w - 1), juce::jmax (0, e - 2));
        auto rest = h - e;
        if (sliderShown)
        {
            const auto sliderLength = juce::jmin (rest, d);
            zoomSlider.setBounds (-2, rest - sliderLength, w + 4, sliderLength);
            rest -= sliderLength;
        }
        scrollbar.setBounds (2, 0, juce::jmax (0, w - 4), rest);
        return;
    }

    auto rest = w;
    if (sliderShown)
    {
        zoomSlider.setBounds (w - d, -2, d, h + 4);
        rest -= d;
    }
    scrollbar.setBounds (0, 2, rest, juce::jmax (0, h - 4));
}

void ViewScrollbarWithZoom::sliderValueChanged (juce::Slider* slider)
{
    // The vertical slider drives no time range, so its moves end here.
    if (vertical || slider != &zoomSlider)
        return;

    // This refers to the model's own range, so both new ends must be computed before the setter at
    // the end changes it.
    const auto& visible = viewModel.visibleRange;
    double reference = 0.0;
    switch (viewModel.zoomRefPoint)
    {
        case ViewModel::zoomAtPlayHead:
            reference = viewModel.playHead.GetDisplayPlayheadTime();
            break;
        case ViewModel::zoomAtVisibleStart:
            reference = visible.getStart();
            break;
        case ViewModel::zoomAtVisibleCentre:
            reference = visible.getStart() + visible.getLength() * 0.5;
            break;
        // With another setting the reference stays at time 0.
        default:
            break;
    }

    const auto totalEnd = viewModel.totalRange.getEnd();
    // Without a positive end the factor has nothing to be a share of; the model's zoom factor is
    // left alone too.
    if (totalEnd <= 0.0)
        return;

    const auto zoom = juce::jlimit (viewModel.zoomMin, viewModel.zoomMax, zoomSlider.getValue());
    viewModel.zoomFactor = zoom;

    // The minimum span keeps a small factor on a short total from shrinking the view to almost
    // nothing.
    const auto newLength = juce::jmax (zoom * totalEnd, ViewModel::minimumVisibleSpan);
    const auto currentLength = visible.getLength();
    // An empty visible range has no scale to keep: the new range starts at the reference.
    const auto scale = currentLength > 0.0 ? newLength / currentLength : 0.0;
    // Each end's distance from the reference is scaled. With 20 .. 60 visible, reference 40 and a
    // new length of 20, the scale is 0.5 and the result is 30 .. 50.
    const auto newStart = currentLength > 0.0 ? (visible.getStart() - reference) * scale + reference : reference;
    const auto newEnd = currentLength > 0.0 ? (visible.getEnd() - reference) * scale + reference : reference + newLength;
    viewModel.setVisibleRange ({ newStart, juce::jmax (newEnd, newStart) });
}
