#pragma once

#include "ui/AppColorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look and feel: one colour table filled from the current drum theme,
    and Roboto Medium as the default sans-serif typeface.

    One instance exists while any holder of DefaultLookAndFeel lives; it is installed as
    JUCE's default look and feel, and views, dialogs and widgets keep plain references to
    it. Colours are read with findColour and the ids of LyraxColourIds or the
    framework's widget colour ids. Message thread only.
*/
class LyraxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Starts with the default theme (violet to hot pink). */
    LyraxLookAndFeel();
    ~LyraxLookAndFeel() override;

    /** Enters every colour id of the table, the program's own and the framework's, from
        `theme`. Replaces entries that exist and adds the others; removes none. Callers
        pass the current theme after updating it. */
    void setupColors (const AppColorTheme* theme);

    /** Makes `theme` the current theme. Does nothing when its id equals the current one;
        otherwise refills the colour table and, when this is the default look and feel,
        installs it again so that every window repaints in the new colours. */
    void applyTheme (const AppColorTheme& theme);

private:
    AppColorTheme currentTheme;

    // Two holds on the one embedded Roboto Medium typeface: the first serves the
    // text-button font, the second the label and combo-box fonts.
    juce::Typeface::Ptr buttonTypeface;
    juce::Typeface::Ptr labelTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxLookAndFeel)
};
