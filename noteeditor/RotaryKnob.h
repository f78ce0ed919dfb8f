#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary slider dragged vertically, without a text box until its owner gives it one;
    the look and feel draws it (as a knob with a readout when the owner sets the property
    "sensitivityReadout"). Message thread only. */
class RotaryKnob : public juce::Slider
{
public:
    RotaryKnob();
    ~RotaryKnob() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
