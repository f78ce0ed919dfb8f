#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A button drawn as the look and feel's button background with an icon from SVG data
    on top, fitted into the button less 3 pixels on every side. The icon shows at 80 %
    opacity while hovered and 60 % while pressed. Message thread only.
*/
class SvgButton2 : public juce::Button
{
public:
    explicit SvgButton2 (const juce::String& name)
        : juce::Button (name)
    {}

    /** Replaces the icon with the SVG document in `data`; keeps the icon it has when the
        data is null or is not XML, and has none when the XML is not an SVG document. */
    void setSvgFromMemory (const void* data, size_t size);

    /** The icon, or null; restylable in place (see AssetHelpers). */
    juce::Drawable* getIcon() const noexcept { return m_icon.get(); }

    void resized() override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> m_icon;
};
