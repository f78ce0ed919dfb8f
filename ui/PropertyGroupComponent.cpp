/*
 * Turns a builder's rows into owned child components and pairs them with info buttons.
 * setProperties rebuilds both lists together, and getInfoButtonFor relies on the row pointer it
 * stores in each button. getHeightMultiplier only measures; applying the result is left to the
 * caller.
 */
#include "ui/PropertyGroupComponent.h"

#include "ui/LyraxColourIds.h"

#include <cmath>

void PropertyGroupComponent::setProperties (const PropertyListBuilder& builder)
{
    // The builder must bring new rows: clearing deletes the current ones before the loop reads the
    // builder's pointers.
    removeAllChildren();
    infoButtons.clear();
    propertyComponents.clear();

    for (auto* row : builder.components)
    {
        propertyComponents.add (row);
        addAndMakeVisible (row);

        const auto tooltip = row->getTooltip();
        if (tooltip.isEmpty())
            continue;

        auto* info = infoButtons.add (new InfoButton (tooltip));
        info->propertyComponent = row;
        addAndMakeVisible (info);
    }

    resized();
}

int PropertyGroupComponent::getHeightMultiplier (const juce::PropertyComponent& row) const
{
    const auto width = row.getWidth();
    if (width == -1 || width == 0 || width == 1)
        return 0;

    const auto nameWidth = static_cast<int> (std::ceil (nameFont.getStringWidthFloat (row.getName())));
    // A row 300 wide gives a divisor of 150, so a 320-pixel name yields 320 / 150 = 2; from a
    // width of 400 the divisor stays at 200.
    const auto divisor = juce::jmin (width / 2, 200);
    return divisor > 0 ? nameWidth / divisor : 0;
}

InfoButton* PropertyGroupComponent::getInfoButtonFor (const juce::PropertyComponent& row) const
{
    for (auto* info : infoButtons)
        if (info->propertyComponent == &row)
            return info;
    return nullptr;
}

void PropertyGroupComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (LyraxColourIds::headerColourId));
    descriptionLayout.draw (g,
                            juce::Rectangle<float> (20.0f, 10.0f, static_cast<float> (juce::jmax (0, getWidth() - 40)),
                                                    juce::jmax (0.0f, descriptionLayout.getHeight())));
}
