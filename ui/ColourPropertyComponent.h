#pragma once

#include "ui/ColorEditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A settings row that edits a colour value through a swatch and a pop-up ColorPicker.
    The value holds the colour as text (eight hexadecimal digits, alpha first); an empty
    text shows `defaultColour`. Message thread only. */
class ColourPropertyComponent : public juce::PropertyComponent
{
public:
    /** Takes over `picker`, which the row's pop-up shows. */
    ColourPropertyComponent (const juce::String& name,
                             const juce::Value& colour,
                             juce::Colour defaultColour,
                             std::unique_ptr<ColorPicker> picker);

    /** Places the swatch in the row's editing area. */
    void resized() override;
    void refresh() override {}

    ColorEditorComponent& getSwatch() noexcept { return swatch; }

private:
    ColorEditorComponent swatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPropertyComponent)
};
