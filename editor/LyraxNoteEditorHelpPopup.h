#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The note editor's help page, shown as the one item of a pop-up menu by the toolbar's
    help button: a link to the documentation above a scrolling, styled explanation of
    the mouse tools and gestures. Clicks inside it leave the menu open. The menu owns it
    while it shows. Message thread only. */
class LyraxNoteEditorHelpPopup : public juce::PopupMenu::CustomComponent
{
public:
    /** The help text, laid out anew for every paint and resize so that it follows the
        current colours. */
    class HelpContent : public juce::Component
    {
    public:
        /** The styled help text, run by run, in the current colours. */
        juce::AttributedString createText();

        /** The text laid out for lines at most `width` pixels long. */
        juce::TextLayout createLayout (float width);

        void paint (juce::Graphics& g) override;
    };

    /** The link that opens the documentation through the editor's browser launcher. */
    class DocsLink : public juce::HyperlinkButton
    {
    public:
        DocsLink();
        void clicked() override;
    };

    LyraxNoteEditorHelpPopup();
    ~LyraxNoteEditorHelpPopup() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows a new help page in a pop-up menu below `helpButton`. */
    static void show (juce::Component& helpButton);

    DocsLink docsLink;
    HelpContent content;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxNoteEditorHelpPopup)
};
