#pragma once

#include "ui/ColourComponentSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The colour chooser of the settings dialog.

    Sections are switched on and off at run time by flags: a preview strip with the
    colour's hexadecimal text at the top, a saturation-and-brightness square with a hue
    strip at its right, and red, green, blue (and alpha) sliders whose text boxes show
    hexadecimal. Every change of the colour, by the user or by setCurrentColour, is
    broadcast as an (asynchronous) change message; setting the colour that is already
    held sends none.

    Hue, saturation and brightness always belong to the colour, except that a drag in
    the square or the strip keeps the dragged hue for greys and black, whose own hue is
    undefined. Sections are created the first time they are shown and kept until the
    picker goes. Message thread only.
*/
class ColorPicker : public juce::Component, public juce::ChangeBroadcaster
{
public:
    /** Section flags for ShowComponents. */
    enum SectionFlags
    {
        showAlphaChannel = 1, // the alpha slider; the colour keeps its alpha, hex texts have 8 digits
        showColourAtTop = 2,  // the preview strip
        showSliders = 8,      // the channel sliders at the bottom
        showColourspace = 16  // the saturation-and-brightness square with the hue strip
    };

    /** Starts white, shows `sections` (see SectionFlags). `edgeGap` is the margin around
        the sections, `innerMargin` the margin inside the square and the strip that the
        markers may reach into. */
    ColorPicker (int sections, int edgeGap = 4, int innerMargin = 7);
    ~ColorPicker() override;

    /** Shows exactly `sections` (see SectionFlags); hidden ones are kept for later. Sends no
        change message. */
    void ShowComponents (int sections);

    /** Sets the colour (made opaque unless the alpha slider is shown). Nothing happens
        when it is the colour held; otherwise a change message follows. */
    void setCurrentColour (juce::Colour colour);

    /** The colour, opaque unless the alpha slider is shown. */
    juce::Colour getCurrentColour() const;

    /** The sections shown, as SectionFlags. */
    int getShownSections() const noexcept { return shownSections; }

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** The preview strip: a checkerboard under the colour with the colour's text in the
        middle. */
    class ColorPreviewComp : public juce::Component
    {
    public:
        explicit ColorPreviewComp (ColorPicker& owner);

        /** Shows `colour`: text, text colour and label width. Repaints only on a change. */
        void setShownColour (juce::Colour colour);

        juce::Colour getShownColour() const noexcept { return shownColour; }
        const juce::Label& getLabel() const noexcept { return label; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        ColorPicker& owner;
        juce::Colour shownColour { 0 };
        juce::Font labelFont;
        int labelWidth = 0;
        juce::Label label;
    };

    /** The saturation (left to right) and brightness (top to bottom) square of the
        current hue, drawn from an image of half the view's size that is rebuilt only
        when the hue or the size changes. */
    class ColorSpaceView : public juce::Component
    {
    public:
        ColorSpaceView (ColorPicker& owner, float& hue, float& saturation, float& brightness, int innerMargin);
        ~ColorSpaceView() override;

        /** Drops the image when the hue changed since it was made. */
        void hueMayHaveChanged();

        /** Centres the marker on the owner's saturation and brightness. */
        void updateMarker();

        /** Whether an image is cached, and how many times one was computed. */
        bool hasCachedImage() const noexcept { return colourImage.isValid(); }
        int getImageBuildCount() const noexcept { return imageBuildCount; }

        juce::Component& getMarker();

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        class ColourSpaceMarker;

        ColorPicker& owner;
        float& hue;
        float& saturation;
        float& brightness;
        float imageHue = 0.0f;
        const int margin;
        juce::Image colourImage;
        int imageBuildCount = 0;
        std::unique_ptr<ColourSpaceMarker> marker;
    };

    /** The vertical hue strip with its marker. */
    class HuePickerComp : public juce::Component
    {
    public:
        HuePickerComp (ColorPicker& owner, float& hue, int innerMargin);
        ~HuePickerComp() override;

        /** Centres the marker on the owner's hue. */
        void updateMarker();

        juce::Component& getMarker();

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        class HueSelectorMarker;

        ColorPicker& owner;
        float& hue;
        const int margin;
        std::unique_ptr<HueSelectorMarker> marker;
    };

    /** The sections, null until first shown. Sliders in the order red, green, blue, alpha. */
    ColorPreviewComp* getPreview() const noexcept { return previewComponent.get(); }
    ColorSpaceView* getColourSpace() const noexcept { return colourSpace.get(); }
    HuePickerComp* getHueStrip() const noexcept { return hueSelector.get(); }
    ColourComponentSlider* getSlider (int index) const noexcept { return sliders[(size_t) index].get(); }

private:
    void setHSV (float newHue, float newSaturation, float newBrightness);
    void setHue (float newHue);
    void setSV (float newSaturation, float newBrightness);
    void changeColourFromSliders();
    void takeColour (juce::Colour newColour);
    void update (juce::NotificationType notification);
    int numberOfShownSliders() const;

    juce::Colour colour { juce::Colours::white };
    float hue = 0.0f, saturation = 0.0f, brightness = 1.0f;
    int shownSections = 0;
    const int edgeGap;
    const int innerMargin;
    std::array<std::unique_ptr<ColourComponentSlider>, 4> sliders;
    std::unique_ptr<ColorSpaceView> colourSpace;
    std::unique_ptr<HuePickerComp> hueSelector;
    std::unique_ptr<ColorPreviewComp> previewComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPicker)
};
