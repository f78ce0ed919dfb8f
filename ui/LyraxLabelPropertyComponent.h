#pragma once

#include "ui/LyraxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A section-title row of a settings page: the row's background with the title in a
    label across it, in the accent colour of the shared look and feel.

    The row draws through a look and feel of its own, a copy of the program's that
    skips the row's name (the label carries the title); it never becomes the default.
    With theme colours the title, the row's background and its label colour follow the
    shared look and feel's accent and panel colours, also through a theme preview.
    Message thread only.
*/
class LyraxLabelPropertyComponent : public juce::PropertyComponent
{
public:
    /** `lookAndFeel` is the shared look and feel that supplies the colours; it must
        outlive the row. */
    LyraxLabelPropertyComponent (LyraxLookAndFeel& lookAndFeel,
                                 const juce::String& title,
                                 int preferredHeight,
                                 bool useThemeColours,
                                 juce::Font font,
                                 juce::Justification justification);
    ~LyraxLabelPropertyComponent() override;

    void lookAndFeelChanged() override;
    void resized() override;
    void refresh() override {}

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }

    /** The row's own look and feel: the program's, without the row name. */
    class LabelLookAndFeel : public LyraxLookAndFeel
    {
    public:
        explicit LabelLookAndFeel (const LyraxLookAndFeel& typefaceSource)
            : LyraxLookAndFeel (ShareTypefaces {}, typefaceSource)
        {
        }

        void drawPropertyComponentLabel (juce::Graphics&, int, int, juce::PropertyComponent&) override {}
    };

private:
    bool useThemeColours;
    LabelLookAndFeel labelLookAndFeel;
    LyraxLookAndFeel& lookAndFeel;
    juce::Label titleLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxLabelPropertyComponent)
};
