/*
 * Builds a property row of fixed height whose one child, the swatch, is given the colour value,
 * the default and ownership of the picker.
 */
#include "ui/ColourPropertyComponent.h"

namespace
{
constexpr int rowHeight = 25;
}

ColourPropertyComponent::ColourPropertyComponent (const juce::String& name,
                                                  const juce::Value& colour,
                                                  juce::Colour defaultColour,
                                                  std::unique_ptr<ColorPicker> picker)
    : juce::PropertyComponent (name, rowHeight),
      swatch (colour, defaultColour, std::move (picker))
{
    addAndMakeVisible (swatch);
}

void ColourPropertyComponent::resized()
{
    // The look and feel decides how much room the row's name keeps.
    swatch.setBounds (getLookAndFeel().getPropertyComponentContentPosition (*this));
}
