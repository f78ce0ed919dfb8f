#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A toolbar button that shows an icon, or a short text instead, in an icon box of its
    own size centred in the item, optionally bound to a command or toggled by clicks.

    With accent restyling on, its icons are repainted in the look and feel's accent
    colour whenever the look and feel changes (a theme change), so that they follow the
    theme. Made by the toolbar factory; the toolbar (or a button group) owns it. Message
    thread only.
*/
class ButtonToolbarItemComponent : public juce::ToolbarButton
{
public:
    /** Takes both images (either may be null: the button then shows none) and makes the
        icon box `iconSize` square. */
    ButtonToolbarItemComponent (int id,
                                const juce::String& itemText,
                                std::unique_ptr<juce::Drawable> normal,
                                std::unique_ptr<juce::Drawable> toggledOn,
                                int iconSize);
    ~ButtonToolbarItemComponent() override;

    /** The icon box in pixels; its width is also the item's width on the toolbar. */
    void setIconSize (int width, int height);

    /** Repaints the images in the accent colour on every look-and-feel change, taking
        `currentColour` as the colour they are painted in now; with `dimNormalImage` the
        normal image is painted in the dimmed colour (toggle tools). */
    void setAccentRestyling (juce::Colour currentColour, bool dimNormalImage);

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void resized() override;
    bool getToolbarItemSizes (int toolbarDepth, bool isVertical, int& preferredSize, int& minSize, int& maxSize) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void buttonStateChanged() override;
    void enablementChanged() override;

    /** The icon box inside the item, as last laid out. */
    juce::Rectangle<int> getIconBox() const noexcept { return iconBox; }

    juce::String labelText;                   ///< drawn instead of an icon; empty for icon buttons
    bool isMenu = false;                      ///< a text button that opens a menu
    juce::Drawable* normalImage = nullptr;    ///< owned by the base; null when there is none
    juce::Drawable* toggledOnImage = nullptr; ///< owned by the base; null when there is none
    juce::Colour baseColour { juce::Colours::white };
    float dimFactor = 0.0f; ///< 1 when the normal image is drawn dimmed
    bool restyleOnLookAndFeelChange = false;
    int iconWidth = 0;
    int iconHeight = 0;

private:
    ButtonToolbarItemComponent (int id,
                                const juce::String& itemText,
                                juce::Drawable* normalRaw,
                                juce::Drawable* toggledOnRaw,
                                std::unique_ptr<juce::Drawable>&& normal,
                                std::unique_ptr<juce::Drawable>&& toggledOn,
                                int iconSize);

    /** Fits both images into the icon box, centred. */
    void fitImages();

    juce::Rectangle<int> iconBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonToolbarItemComponent)
};
