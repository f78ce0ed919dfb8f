#pragma once

#include "ui/InfoButton.h"
#include "ui/PropertyListBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A group of settings rows under a description, each row with an info button beside
    it when it has a tooltip.

    Owns its rows and info buttons. The page that shows the group lays it out (see
    GeneralSettingsComponent::resized); the group only paints its background and the
    description. Message thread only.
*/
class PropertyGroupComponent : public juce::Component
{
public:
    PropertyGroupComponent() = default;

    /** Replaces every row (and info button) with the builder's rows, in order. */
    void setProperties (const PropertyListBuilder& builder);

    /** How many extra multiples of its preferred height `row` needs for its name: the
        name's width in a 14-point bold font divided by the smaller of half the row's
        width and 200, in whole numbers; 0 while the row is at most 1 pixel wide. */
    int getHeightMultiplier (const juce::PropertyComponent& row) const;

    /** The info button of `row`, or null when the row has none. */
    InfoButton* getInfoButtonFor (const juce::PropertyComponent& row) const;

    void paint (juce::Graphics&) override;

    juce::OwnedArray<juce::PropertyComponent> propertyComponents;
    juce::OwnedArray<InfoButton> infoButtons;

    /** Drawn above the rows; `descriptionLayout` is built by the page's layout. */
    juce::AttributedString descriptionText;
    juce::TextLayout descriptionLayout;

private:
    juce::Font nameFont { 14.0f, juce::Font::bold };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyGroupComponent)
};
