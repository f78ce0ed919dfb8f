#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rows of a settings page in the order they are added, before a
    PropertyGroupComponent takes them over with setProperties. Holds plain pointers and
    owns nothing: rows that are never handed over must be deleted by whoever made them.
    Message thread only. */
struct PropertyListBuilder
{
    /** Appends `row`. */
    void add (juce::PropertyComponent* row) { components.add (row); }

    /** Gives `row` its hover tooltip (also the text of its info button), then appends it. */
    void add (juce::PropertyComponent* row, const juce::String& tooltip)
    {
        row->setTooltip (tooltip);
        components.add (row);
    }

    juce::Array<juce::PropertyComponent*> components;
};
