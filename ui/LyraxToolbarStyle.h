#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two drawing functions that the toolbar items and the look and feel share.
    Message thread only. */
namespace LyraxToolbarStyle
{
/** The small text font of toolbar items: "Arial" "Regular", 14 px. */
juce::Font textFont();

/** Strokes a down-pointing chevron, 8 px wide and 4 px high, centred in `area`, in the
    context's current colour (1.5 px, curved joints, rounded ends). */
void drawChevron (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace LyraxToolbarStyle
