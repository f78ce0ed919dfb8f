/*
 * A vertically dragged juce::Slider, configured entirely through its base constructor.
 */
#include "noteeditor/RotaryKnob.h"

RotaryKnob::RotaryKnob()
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
}

RotaryKnob::~RotaryKnob() = default;
