#pragma once

#include "ui/DefaultLookAndFeel.h"
#include "ui/LyraxColourIds.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace lyrax::test
{
/** Installs the program's look and feel as the default for the test, so that its fonts
    resolve, and puts the default theme back afterwards. */
class LookAndFeelTest : public ::testing::Test
{
protected:
    LyraxLookAndFeel& lookAndFeel() { return lookAndFeelHolder->lookAndFeel; }

    /** The table's colour for `colourId`. */
    juce::Colour tableColour (int colourId) { return lookAndFeel().findColour (colourId); }

    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeelHolder;
};

/** Paints `component` and its children into an opaque image over `background`. */
juce::Image paintOver (juce::Component& component, juce::Colour background = juce::Colours::black);

/** An image of `width` x `height` filled with `background`, and drawn into by `draw`. */
juce::Image drawInto (int width, int height, juce::Colour background, const std::function<void (juce::Graphics&)>& draw);

/** The smallest rectangle that holds every pixel that differs from `background`. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background);

/** Whether each channel of the two colours differs by at most `tolerance`. */
::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** A colour as 8 hexadecimal digits, alpha first, for messages. */
std::string argb (juce::Colour colour);
} // namespace lyrax::test
