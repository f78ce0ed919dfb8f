#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small circular "?" button that shows a help text in a call-out when clicked.

    Beside each settings row that has a tooltip (the row's group links the two) and in
    the note editor's header. Every click opens a new call-out that owns its window and
    closes on the next click outside it; the button keeps no reference to it. Message
    thread only.
*/
class InfoButton : public juce::Button
{
public:
    /** `info` is the plain help text; line breaks start new lines. */
    explicit InfoButton (const juce::String& info);

    /** When set, supplies rich text that the call-out shows instead of the plain text. */
    std::function<juce::AttributedString()> infoContent;

    /** The plain help text. */
    const juce::String& getInfo() const noexcept { return info; }

    /** The settings row this button explains; null when it belongs to no row. */
    juce::PropertyComponent* propertyComponent = nullptr;

    /** Opens the call-out, pointing at this button. */
    void popupInfo();

    /** The content of the call-out: the help text with a 5-pixel margin. */
    class InfoWindow : public juce::Component
    {
    public:
        /** Plain text in a 15-point font, at most 400 pixels wide. */
        explicit InfoWindow (const juce::String& plainText);

        /** Rich text laid out for a width of 400 pixels. */
        explicit InfoWindow (const juce::AttributedString& richText);

        void paint (juce::Graphics&) override;

    private:
        juce::String plainText;
        juce::TextLayout richLayout;
        bool useLayout = false;
    };

    /** The width the help text is laid out for. */
    static constexpr int textWidth = 400;

protected:
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String info;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};
