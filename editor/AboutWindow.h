#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the About dialog: the product logo above a line with the product name,
    version and build date. The dialog window owns it. Message thread only. */
class AboutWindow : public juce::Component
{
public:
    /** The dialog's size in pixels. */
    static constexpr int width = 450;
    static constexpr int height = 360;

    /** Decodes the logo and fills the version line. */
    AboutWindow();

    /** Runs onClose when it is set. */
    ~AboutWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Version Lyrax Dizud  1.0.00    Build date: " and the date the program was compiled,
        as day, month abbreviation and year ("29 Oct 2026"). */
    static juce::String versionText();

    /** Called from the destructor; the view uses it to forget the dialog. */
    std::function<void()> onClose;

    juce::ImageComponent logo;
    juce::Label versionLine { "version" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
