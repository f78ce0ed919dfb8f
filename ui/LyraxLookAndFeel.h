#pragma once

#include "model/AppColorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look and feel: one colour table filled from the current drum theme,
    Roboto Medium as the default sans-serif typeface, and a flat, dark drawing of every
    widget from that table.

    One instance exists while any holder of DefaultLookAndFeel lives; it is installed as
    JUCE's default look and feel, and views, dialogs and widgets keep plain references to
    it. Colours are read with findColour and the ids of LyraxColourIds or the
    framework's widget colour ids. Message thread only.

    Drawing variants are chosen by style keys on the component drawn, never by
    subclasses:
    - name "Text": a text button without body or outline at rest; toggled text in the
      accent colour;
    - name "OnDlg", or the property "HasFocus" set to true: a button that shows a focus
      outline while it has keyboard focus;
    - a name containing "-noUp-": button text keeps its case instead of capitals;
    - property "compactAutoFit": a small button with a small "Arial" font and an accent
      outline;
    - property "secondaryAction": a button whose "Arial" font is at most 15 px;
    - property "sensitivityReadout": a rotary slider with an accent value box below the
      knob and no focus ring.

    Fonts: the default typeface (a font made from a height and a style only) is Roboto
    Medium; some widgets name Roboto Medium explicitly; small texts use "Arial"
    "Regular", which resolves to the embedded Liberation Sans Regular, a typeface of the
    same metrics. Font resolution goes through the default look and feel, so the names
    resolve while this look and feel is installed as the default.
*/
class LyraxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Starts with the default theme (violet to hot pink). */
    LyraxLookAndFeel();

    /** Like the default constructor, but takes the typefaces of `typefaceSource` instead of
        loading its own: for look and feels made often, such as one per settings row. */
    struct ShareTypefaces
    {
    };
    LyraxLookAndFeel (ShareTypefaces, const LyraxLookAndFeel& typefaceSource);
    ~LyraxLookAndFeel() override;

    /** Enters every colour id of the table, the program's own and the framework's, from
        `theme`. Replaces entries that exist and adds the others; removes none. Callers
        pass the current theme after updating it. */
    void setupColors (const AppColorTheme* theme);

    /** Makes `theme` the current theme. Does nothing when its id equals the current one;
        otherwise refills the colour table and, when this is the default look and feel,
        installs it again so that every window repaints in the new colours. */
    void applyTheme (const AppColorTheme& theme);

    /** The theme the colour table was last filled from. */
    const AppColorTheme& getCurrentTheme() const noexcept { return currentTheme; }

    /** The font of the Roboto Medium typeface at `height`. */
    juce::Font robotoFont (float height) const;

    /** The font "Arial" "Regular" at `height`. */
    static juce::Font arialFont (float height);

    /** "Arial" resolves to the embedded Liberation Sans Regular; other names as the
        framework resolves them, the default sans-serif to Roboto Medium. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Labels, tooltips, bubbles, windows, group outlines, text editors, property rows,
    // the file browser and the layout resizer bar.
    juce::Font getLabelFont (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawBubble (juce::Graphics&,
                     juce::BubbleComponent&,
                     const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&,
                                     juce::Graphics&,
                                     int w,
                                     int h,
                                     int titleSpaceX,
                                     int titleSpaceW,
                                     const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    void drawResizableWindowBorder (juce::Graphics&,
                                    int w,
                                    int h,
                                    const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;
    void drawGroupComponentOutline (juce::Graphics&,
                                    int width,
                                    int height,
                                    const juce::String& text,
                                    const juce::Justification& position,
                                    juce::GroupComponent&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&,
                                     juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*,
                                     juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox,
                                     juce::Button* goUpButton) override;
    void drawFileBrowserRow (juce::Graphics&,
                             int width,
                             int height,
                             const juce::File& file,
                             const juce::String& filename,
                             juce::Image* icon,
                             const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription,
                             bool isDirectory,
                             bool isItemSelected,
                             int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    void drawStretchableLayoutResizerBar (juce::Graphics&,
                                          int w,
                                          int h,
                                          bool isVerticalBar,
                                          bool isMouseOver,
                                          bool isMouseDragging) override;

    // Buttons, toggle buttons and the toolbar.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&,
                           juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;
    void paintToolbarButtonBackground (juce::Graphics&,
                                       int width,
                                       int height,
                                       bool isMouseOver,
                                       bool isMouseDown,
                                       juce::ToolbarItemComponent&) override;
    void paintToolbarButtonLabel (juce::Graphics&,
                                  int x,
                                  int y,
                                  int width,
                                  int height,
                                  const juce::String& text,
                                  juce::ToolbarItemComponent&) override;
    juce::Button* createToolbarMissingItemsButton (juce::Toolbar&) override;

    // Combo boxes, sliders and tabs.
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawComboBox (juce::Graphics&,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    // Menus, scrollbars, progress bars, call-out boxes and alert windows.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&,
                          int width,
                          int height,
                          int itemIndex,
                          const juce::String& itemText,
                          bool isMouseOverItem,
                          bool isMenuOpen,
                          bool isMouseOverBar,
                          juce::MenuBarComponent&) override;
    int getDefaultScrollbarWidth() override;
    void drawScrollbar (juce::Graphics&,
                        juce::ScrollBar&,
                        int x,
                        int y,
                        int width,
                        int height,
                        bool isScrollbarVertical,
                        int thumbStartPosition,
                        int thumbSize,
                        bool isMouseOver,
                        bool isMouseDown) override;
    void drawProgressBar (juce::Graphics&,
                          juce::ProgressBar&,
                          int width,
                          int height,
                          double progress,
                          const juce::String& textToShow) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::AlertWindow* createAlertWindow (const juce::String& title,
                                          const juce::String& message,
                                          const juce::String& button1,
                                          const juce::String& button2,
                                          const juce::String& button3,
                                          juce::MessageBoxIconType iconType,
                                          int numButtons,
                                          juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&,
                       juce::AlertWindow&,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

private:
    // A surface colour overlaid with the component's accent while hovered or pressed.
    static juce::Colour accentTint (juce::Component&, juce::Colour surface, bool isHovered, bool isPressed);

    // A surface colour faded towards the table's panel colour, for disabled controls.
    juce::Colour disabledBlend (juce::Colour surface) const;

    void drawLinearProgressBar (juce::Graphics&,
                                juce::ProgressBar&,
                                int width,
                                int height,
                                double progress,
                                const juce::String& textToShow);

    AppColorTheme currentTheme;

    // Two holds on the one embedded Roboto Medium typeface: the first serves the
    // text-button font, the second the label and combo-box fonts.
    juce::Typeface::Ptr buttonTypeface;
    juce::Typeface::Ptr labelTypeface;

    // The embedded Liberation Sans Regular that "Arial" resolves to.
    juce::Typeface::Ptr arialTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraxLookAndFeel)
};
